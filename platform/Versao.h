#pragma once

#include <QString>

/** Program versions such as "2.4.007". */
namespace Versao {

/** Compares part by part as numbers ("2.10.1" is newer than "2.4.7"; "1.0.0"
 *  equals "1.0.000"); a missing part counts as 0, and a part that is not a
 *  number compares as text after the numeric ones. Answers <0, 0 or >0. */
int compare(const QString &a, const QString &b);

/** True when v is a version made only of numbers separated by dots
 *  ("2.4.008"); "abc", "-1", "1.0.0-rc1" or blanks inside are not. */
bool valida(const QString &v);

/** This program's version, one text wherever it is read: the splash, the
 *  main window's title and the INI's [File] Version. */
QString programa();

/** The product's name, as the title bar, the splash and the documents it
 *  issues name it. */
QString produto();

/** The version text of this build for the update check: major.minor.revision,
 *  the revision with at least three digits. */
QString current();

} // namespace Versao

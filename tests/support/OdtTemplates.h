#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

/** Small OpenDocument text templates written by the tests, and a stand-in
 *  for the print spooler's commands. */
namespace OdtTemplates {

/** A text form field as the office suite saves a legacy one. */
QString formField(const QString &name, const QString &shown = QStringLiteral("XXXXX"));
/** A merge field for the data-file column. */
QString mergeField(const QString &column);
/** A paragraph; the style may be an automatic one given to write(). */
QString paragraph(const QString &inner, const QString &style = QStringLiteral("Standard"));
/** An automatic paragraph style that starts a new page. */
QString pageBreakStyle(const QString &name);

/** Writes an .odt whose body is bodyXml, with automatic styles and extra
 *  package files (path → bytes, listed in the manifest). */
void write(const QString &path, const QString &bodyXml, const QString &automaticStyles = {},
           const QMap<QString, QByteArray> &extraFiles = {},
           const QString &officeScripts = {});

/** Puts fake lp, lpstat and cancel first on PATH. They record into dir:
 *  lp.args (one argument a line), printed.pdf (the file printed), cancel.args;
 *  lpstat lists job "Fila-42" for as many calls as dir/pending says; lp
 *  refuses every job for the printer "Recusa". */
void installFakeSpooler(const QString &dir);
void setPendingPolls(const QString &dir, int polls);
/** The lines of a file, or empty when it does not exist. */
QStringList lines(const QString &path);

} // namespace OdtTemplates

#pragma once

#include <QString>

/** The office suite (LibreOffice) run headless to convert documents. Each run
 *  has its own new profile, so it never joins or ends a copy the user has
 *  open; the profile forbids macros from running and Basic code from being
 *  loaded out of imported files. The wait keeps the event loop running. */
class OfficeSuite
{
public:
    /** Converts input to format ("odt", "pdf"…) into outDir; answers the new
     *  file's path in output. False with a description on failure. */
    static bool convert(const QString &input, const QString &format, const QString &outDir,
                        QString *output, QString *error = nullptr);

    /** The program run, found on PATH. Empty when there is none. */
    static QString program();

    /** Longest wait for one conversion. */
    static int timeoutMs;
};

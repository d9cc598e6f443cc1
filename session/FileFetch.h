#pragma once

#include <QByteArray>
#include <QString>

/** Fetches a whole file by address, synchronously: HTTP, HTTPS, FTP and FTPS
 *  through libcurl, and local files (a plain path or a file: address).
 *  Errors are returned as text; nothing is shown. */
namespace FileFetch {

/** Answers false with *error on a transfer failure or an HTTP status of 400
 *  or more; *body holds the whole response. */
bool fetch(const QString &address, QByteArray *body, QString *error);

} // namespace FileFetch

/** This program's own temporary folder: a private folder made inside the
 *  system's temporary folder on first use, whose files the exit clean-up
 *  removes (and nothing outside it). */
namespace AppTemp {

/** The folder (made on first use); empty when it cannot be made. */
QString folder();

/** Deletes the files of the folder and the folder itself; files that cannot
 *  be deleted are skipped. */
void cleanUp();

/** Removes the folder only when it is empty. */
void removeIfEmpty();

} // namespace AppTemp

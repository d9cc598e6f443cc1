#pragma once

#include <QImage>
#include <QList>
#include <QString>

/** PDF files the documents become (poppler's command-line tools): one
 *  page taken out, a document added to a file's pages, the pages drawn as
 *  pictures for the program's own viewer. */
namespace ArquivoPdf {

/** Writes pdf, or only its page pagina when above 0, copias times over
 *  (collated) to destino, replacing it or, with acrescenta, after the pages
 *  destino already holds. destino is whole or untouched. False with why, in
 *  the user's words. */
bool grava(const QString &pdf, int pagina, int copias, const QString &destino, bool acrescenta, QString *erro);

/** The pages of pdf drawn at dpi, in order. False with why. */
bool paginas(const QString &pdf, int dpi, QList<QImage> *imagens, QString *erro);

} // namespace ArquivoPdf

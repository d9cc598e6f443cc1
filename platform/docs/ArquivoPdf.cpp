/*
 * Takes pages out of PDF files, joins them and draws them by running poppler's tools on files in a
 * temporary folder. Both public functions send each tool through the local executa, which turns
 * the ways a run can end into a message for the user. The folder goes when the function returns,
 * so results are read or copied out before that.
 */
#include "platform/docs/ArquivoPdf.h"

#include "platform/docs/Ferramenta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace ArquivoPdf {

namespace {

// Answers false so that a caller can report and leave in one return statement; erro may be null.
bool falha(QString *erro, const QString &texto)
{
    if (erro)
        *erro = texto;
    return false;
}

/** Runs one of the PDF tools; false with its words when it fails. */
bool executa(const QString &programa, const QStringList &args, QString *erro)
{
    // Holds the tool's output, or the reason it could not start.
    QString saida;
    // Each tool gets 300000 ms, five minutes, before it is killed.
    switch (Ferramenta::executa(programa, args, 300000, &saida)) {
    case Ferramenta::Fim::Feita:
        return true;
    case Ferramenta::Fim::NaoIniciou:
        return falha(erro, QStringLiteral("Não foi possível executar %1 (pacote poppler-utils): %2").arg(programa, saida));
    case Ferramenta::Fim::NaoTerminou:
        return falha(erro, QStringLiteral("O programa %1 não terminou.").arg(programa));
    case Ferramenta::Fim::Falhou:
        break;
    }
    return falha(erro, QStringLiteral("O programa %1 não leu o documento.").arg(programa)
                           + (saida.isEmpty() ? QString() : QStringLiteral("\nResposta do comando %1: %2").arg(programa, saida)));
}

} // namespace

bool grava(const QString &pdf, int pagina, int copias, const QString &destino, bool acrescenta, QString *erro)
{
    QTemporaryDir trabalho(QDir::tempPath() + QStringLiteral("/zelbo-pdf-XXXXXX"));
    if (!trabalho.isValid())
        return falha(erro, QStringLiteral("Não foi possível criar a pasta temporária do documento."));
    // fonte is the file to be copied to destino; each step below that makes a new file points it
    // there.
    QString fonte = pdf;
    if (pagina > 0) {
        fonte = trabalho.filePath(QStringLiteral("pagina.pdf"));
        if (!executa(QStringLiteral("pdfseparate"),
                     {QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"), QString::number(pagina),
                      pdf, fonte},
                     erro))
            return false;
        // Checked apart from the tool's answer, so a page number beyond the end gets its own
        // message.
        if (!QFileInfo::exists(fonte))
            return falha(erro, QStringLiteral("O documento não tem a página %1.").arg(pagina));
    }
    // The copies a printer would make, one after the other.
    QStringList partes;
    // Existing pages come first. With acrescenta, an existing destino and copias 2, partes is
    // destino, fonte, fonte.
    if (acrescenta && QFileInfo::exists(destino))
        partes << destino;
    // A copias of zero or less still gives one copy.
    for (int i = 0; i < qMax(1, copias); ++i)
        partes << fonte;
    // A single part needs no joining and is copied as it is.
    if (partes.size() > 1) {
        const QString junto = trabalho.filePath(QStringLiteral("junto.pdf"));
        // pdfunite takes its output as the last argument. It writes to the temporary folder
        // because destino may itself be one of the inputs.
        if (!executa(QStringLiteral("pdfunite"), partes << junto, erro))
            return false;
        fonte = junto;
    }
    QFile lido(fonte);
    if (!lido.open(QIODevice::ReadOnly))
        return falha(erro, QStringLiteral("Não foi possível ler o documento %1: %2").arg(fonte, lido.errorString()));
    // Written whole beside it, then put in its place: a failure leaves the
    // file as it was.
    QSaveFile saida(destino);
    // Until commit succeeds destino keeps its old content, and leaving without it discards the new
    // one.
    if (!saida.open(QIODevice::WriteOnly) || saida.write(lido.readAll()) < 0 || !saida.commit())
        return falha(erro, QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(destino, saida.errorString()));
    return true;
}

bool paginas(const QString &pdf, int dpi, QList<QImage> *imagens, QString *erro)
{
    QTemporaryDir trabalho(QDir::tempPath() + QStringLiteral("/zelbo-paginas-XXXXXX"));
    if (!trabalho.isValid())
        return falha(erro, QStringLiteral("Não foi possível criar a pasta temporária do documento."));
    if (!executa(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf,
                  trabalho.filePath(QStringLiteral("pagina"))},
                 erro))
        return false;
    // The page numbers are written with as many digits as the last one.
    const QStringList arquivos =
        QDir(trabalho.path()).entryList({QStringLiteral("pagina-*.png")}, QDir::Files, QDir::Name);
    // Emptied only once the tool has succeeded, so an earlier failure leaves the caller's list
    // alone.
    imagens->clear();
    for (const QString &arquivo : arquivos) {
        QImage imagem(trabalho.filePath(arquivo));
        // The pages read before this one stay in imagens, and their number gives the page named in
        // the message.
        if (imagem.isNull())
            return falha(erro, QStringLiteral("Não foi possível ler a página %1 do documento.").arg(imagens->size() + 1));
        imagens->append(imagem);
    }
    if (imagens->isEmpty())
        return falha(erro, QStringLiteral("O documento não tem páginas."));
    return true;
}

} // namespace ArquivoPdf

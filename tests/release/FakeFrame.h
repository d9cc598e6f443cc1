#pragma once

#include "session/FrameServices.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QPrinter>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

/** A frame for windows run alone: named items and buttons, a printer dialog
 *  that accepts or cancels, a printer that writes a PDF file, a status panel
 *  that keeps what it is told, and windows opened by name through the test's
 *  own factory. */
class FakeFrame : public FrameServices
{
public:
    FakeFrame() { FrameServices::setInstance(this); }
    ~FakeFrame() override { FrameServices::setInstance(nullptr); }

    void PermissaoMenuBotoes(const QString &modulo) override
    {
        chaves << modulo;
        for (QAction *a : std::as_const(acoes))
            a->setEnabled(!modulo.isEmpty());
        if (QAction *p = acoes.value(QStringLiteral("mnuDadLibLibPriConferencia")))
            p->setEnabled(primeira);
    }
    QAction *Item(const QString &nome) const override { return acao(nome); }
    QAction *Botao(const QString &chave) const override { return acao(chave); }
    bool DefineImpressora(int, bool, int) override
    {
        ++dialogos;
        return aceita;
    }
    QPrinter *impressora() override
    {
        if (!printer) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
        }
        // Handed out for a print, as a printer keeps no earlier print: a
        // test of a print into a file that exists keeps it (guardaArquivo).
        if (!guardaArquivo)
            QFile::remove(pdf);
        printer->setOutputFileName(pdf);
        return printer.get();
    }
    bool BaixaArquivo(const QString &, const QString &, const QString &) override { return false; }
    bool DefineArquivo(const QString &, QString &, const QString &, bool) override { return false; }
    void Help(const QString &) override {}
    void MostraStatus(const QString &texto) override { status << texto; }
    QWidget *abreJanela(const QString &nome) override
    {
        abertas << nome;
        return abre ? abre(nome) : nullptr;
    }

    QAction *acao(const QString &nome) const
    {
        QAction *&a = acoes[nome];
        if (!a)
            a = new QAction(nome, const_cast<QObject *>(static_cast<const QObject *>(&dono)));
        return a;
    }

    bool aceita = true;
    bool guardaArquivo = false;   ///< the PDF file a print finds stays there
    bool primeira = true;
    int dialogos = 0;
    QString pdf;
    QStringList chaves;
    QStringList abertas;
    QStringList status;   ///< what the status panel was told, in order
    std::function<QWidget *(const QString &)> abre;

private:
    QObject dono;
    mutable QHash<QString, QAction *> acoes;
    std::unique_ptr<QPrinter> printer;
};

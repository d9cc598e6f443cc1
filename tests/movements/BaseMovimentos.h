#pragma once

#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/Piloto.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include "controls/CodeBar128Nox.h"
#include "controls/PesquisaBolsa.h"
#include "platform/db/DbConnection.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QApplication>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

/** The bag lookup without dialogs: no number is typed in a prompt (the
 *  script gives numero, empty: cancelled) and of several components the
 *  first is taken. */
class PesquisaSemDialogo : public PesquisaBolsaDialogo
{
public:
    bool pedirNumero(const QString &, QString *texto) override
    {
        if (aoPedir)
            aoPedir(*texto);
        if (numeros.isEmpty())
            return false;
        *texto = numeros.takeFirst();
        return !texto->isEmpty();
    }
    int escolherComponente(const RecordsetPtr &componentes) override
    {
        componentes->MoveFirst();
        return componentes->value(0).toInt();
    }
    QStringList numeros;
    /** Sees each prompt as it opens, with the text it proposes. */
    std::function<void(const QString &proposto)> aoPedir;
};

/** A window of type W shown in an MDI area, as the frame shows it. */
template <class W>
struct JanelaNaArea
{
    QMdiArea area;
    W *w = new W;
    QMdiSubWindow *sub = area.addSubWindow(w);

    JanelaNaArea()
    {
        area.resize(1000, 700);
        area.show();
        sub->show();
    }

    /** What a search showed over the window: whether one showed, and
     *  whether the window was minimised while it did. */
    struct Pesquisa
    {
        bool viu = false;
        bool minimizada = true;
    };

    /** Runs abre, which opens a modal search, and closes the search as it
     *  shows. */
    Pesquisa pesquisa(const std::function<void()> &abre)
    {
        Pesquisa p;
        Piloto piloto({[&](QWidget *dialogo) {
            p.viu = true;
            p.minimizada = sub->isMinimized();
            dialogo->close();
        }});
        abre();
        return p;
    }
};

/** What the movement tests share: a fresh main database as gConexao with the
 *  local state-system server (ShtAmbiente), a frame for the windows, the
 *  user's rights and scripted answers to the message boxes (each box is
 *  recorded; questions take the next answer, OK once the script is used up). */
class BaseMovimentos : public TestEnv::CaixasRespondidas
{
public:
    bool abre()
    {
        QString erro;
        if (!amb.preparar(&erro)) {
            qWarning("%s", qPrintable(erro));
            return false;
        }
        gUnidade = 1;
        gUsuario = 2;
        gUsuarioNome = QStringLiteral("TESTE");
        gFuncionario = 5;
        PesquisaBolsaDialogo::instalar(&pesquisa);
        return true;
    }
    void fecha()
    {
        Mensagens::setHook({});
        PesquisaBolsaDialogo::instalar(nullptr);
        gPermissao.reset();
    }

    /** The user holds letras on each module. */
    static void direitos(const QStringList &modulos, const QString &letras = QStringLiteral("CIAEP"))
    {
        gPermissao = std::make_unique<Permissao>();
        for (const QString &m : modulos)
            gPermissao->Add(m, letras.contains(QLatin1Char('I')), letras.contains(QLatin1Char('E')),
                            letras.contains(QLatin1Char('C')), letras.contains(QLatin1Char('P')),
                            letras.contains(QLatin1Char('A')), m);
    }

    /** Runs a fixture's statements (ShtAmbiente::exec). */
    bool executa(const QStringList &sqls)
    {
        for (const QString &sql : sqls) {
            QString erro;
            if (!amb.exec(sql, {}, &erro)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(erro));
                return false;
            }
        }
        return true;
    }
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return db().scalar(sql, params); }
    int conta(const QString &tabela, const QString &condicao = QStringLiteral("1=1"))
    {
        return valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabela + QStringLiteral(" WHERE ") + condicao).toInt();
    }
    DbConnection &db() { return amb.db(); }
    QString caminho() const { return amb.pasta() + QStringLiteral("/Zelbo.fdb"); }

    /** A valid bag label of that year. */
    static QString etiqueta(int ano, int numero)
    {
        return DigitoEtiqueta(qint64(ano) * 1000000 + numero);
    }

    TestEnv::ShtAmbiente amb;
    PesquisaSemDialogo pesquisa;
    FakeFrame frame;
};

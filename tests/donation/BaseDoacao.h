#pragma once

#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "tests/controls/BaseDeTeste.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/TestEnv.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

/** The donation tests' set-up: fresh main, photo and other databases with an
 *  INI file, gConexao open on the main one, and scripted answers to the
 *  message boxes (each box is recorded; questions take the next answer,
 *  OK once the script is used up). */
class BaseDoacao : public TestEnv::CaixasRespondidas
{
public:
    bool abre()
    {
        if (!mDir.isValid())
            return false;
        TestEnv::copyAllDatabases(mDir.path());
        const auto par = BaseDeTeste::parDoIni(TestEnv::writeIni(mDir.path(), mDir.path()));
        mCon = std::make_unique<Conexao>();
        mCon->setParSist(par);
        if (!mCon->Abrir(QStringLiteral("Prod")))
            return false;
        gConexao = mCon.get();
        return true;
    }
    void fecha()
    {
        mDono.close();
        Mensagens::setHook({});
        gConexao = nullptr;
        mCon.reset();
    }

    /** Runs sqls in turn (TestEnv::semeia: writes of data together, in one
     *  transaction). */
    bool executa(const QStringList &sqls)
    {
        QString erro;
        if (TestEnv::semeia(*db(), sqls, &erro))
            return true;
        qWarning("%s", qPrintable(erro));
        return false;
    }
    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        return db()->scalar(sql, params);
    }
    DbConnection *db() const { return mCon->Ativa(); }
    QString pasta() const { return mDir.path(); }

private:
    QTemporaryDir mDir;
    std::unique_ptr<Conexao> mCon;
    TestEnv::Dono mDono;
};

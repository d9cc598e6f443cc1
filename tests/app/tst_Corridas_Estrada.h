#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class DbConnection;
class FakeFrame;

/** The road of a donor through the windows on the test's own workstation,
 *  step by step, so a race can start wherever it matters: each step drives
 *  its window as a user would and answers whether it got where it should,
 *  else the message boxes it showed are in caixas(). Registers and people
 *  come from cadastros(); nothing on the road is seeded. */
class EstradaJanelas
{
public:
    /** The registers and people the road needs (employees 5, 6 and 7, a
     *  label range of this year, recipients 71 A+ and 72 O+). */
    static QStringList cadastros();

    EstradaJanelas(DbConnection &db, FakeFrame &frame);
    ~EstradaJanelas();

    /** Grants the rights of every window of the road. */
    static void direitos();

    /** Reception of a new donor: the new donation's code, or -1. */
    int recepcao(const QString &nome, const QString &documento);
    /** Screening accepted: "Aguardando Hematócrito". */
    bool triagem(int doacao);
    /** Haematocrit typed: "Aguardando Coleta". */
    bool hematocrito(int doacao);
    /** A donation from reception to "Aguardando Coleta"; -1 when a step failed. */
    int aguardandoColeta(const QString &nome, const QString &documento);
    /** Bag and a drawn label: "Aguardando Processamento"; the label, or empty. */
    QString coleta(int doacao);
    /** A double bag processed and closed: the red cells' component code, or -1. */
    int processamento(int doacao);
    /** Serology typed by employee 5, then conferred by 6: "Aguardando Envio SHT". */
    bool sorologiaConferida(int doacao);
    /** Sent by employee 7: "Encerrada". */
    bool sorologiaEnviada(int doacao);
    /** Both release checks, by employees 5 and 6. */
    bool liberacao(const QString &etiqueta, int bolsa);
    /** The whole road up to a released red cells bag: its code, or -1. */
    int bolsaLiberada(const QString &nome, const QString &documento);

    QString fase(int doacao);
    /** The donation's history codes, in the order written. */
    QString historico(int doacao);
    /** The texts of the message boxes since the last step began. */
    QStringList caixas() const { return mCaixas; }
    /** Which step stopped last, in which phase, with its message boxes. */
    QString falha() const { return mFalha; }

private:
    void responde(const QList<QMessageBox::StandardButton> &respostas);
    /** Whether the step left no message and the donation in fase; else
     *  records why in falha(). */
    bool chegou(const char *passo, int doacao, const QString &fase);

    DbConnection &mDb;
    FakeFrame &mFrame;
    QStringList mCaixas;
    QList<QMessageBox::StandardButton> mRespostas;
    QString mFalha;
};

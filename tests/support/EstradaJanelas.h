#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class DbConnection;
class FakeFrame;
class frmBolConferencia;
class frmBolInutilizacao;
class frmColeta;
class frmDoacao;
class frmTriagem;
class frmTraBolsa;

namespace TestEnv {
class ShtAmbiente;
}

/** The road of a donor through the windows on the test's own workstation,
 *  step by step, so a race or a kill can start wherever it matters: each
 *  step drives its window as a user would and answers whether it got where
 *  it should, else the message boxes it showed are in caixas(). Registers
 *  and people come from cadastros(); nothing on the road is seeded. The
 *  static fills type what a user types in one window, for the tests and the
 *  second workstation's steps that drive the window themselves. */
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
    /** Stands in for the user before the message boxes: each box's text goes
     *  to caixas, a question offering Yes takes the next of respostas (OK
     *  once they are used up), any other box is answered OK. */
    static void respondeCaixas(QStringList *caixas, QList<QMessageBox::StandardButton> *respostas);
    /** Gives employee 5 a user allowed to add transfusions, so it may be
     *  their responsible; false with the reason in erro otherwise. */
    static bool responsavel(QString *erro);
    /** The databases of amb (prepared) with cadastros() only, the Brazilian
     *  locale, user 2 as employee 5 in unit 1, direitos() and responsavel(). */
    static bool prepara(TestEnv::ShtAmbiente &amb, QString *erro);

    /** A new donor and donation in w, ready to save: a volunteer born
     *  01/01/1990 with a Paraná RG (documento and its check digit), living
     *  in Curitiba. */
    static void preencheDoador(frmDoacao &w, const QString &nome, const QString &documento);
    /** The same typed into the new donation w already shows. */
    static void digitaDoador(frmDoacao &w, const QString &nome, const QString &documento);
    /** The screening loaded in w accepted for a bag of kind bolsa, with its
     *  measures and the question answered "Não". */
    static void preencheTriagem(frmTriagem &w, const QString &bolsa);
    /** The bag of a collection loaded in w: manufacturer FAB1, lot L1, bag
     *  register 1, segment S1. The label is left to the caller. */
    static void preencheColeta(frmColeta &w);
    /** The recipient's part of a new transfusion to receptor in w (born
     *  01/01/1980, female), with its results and today's dates. */
    static void preencheReceptor(frmTraBolsa &w, int receptor, int responsavel = 5);
    /** Types bolsa in a new row of the bag grid of w, with a negative test;
     *  whether the grid took the bag. */
    static bool entraBolsa(frmTraBolsa &w, int bolsa);
    /** A new transfusion of bolsa to receptor filled in w, ready to save;
     *  whether the grid took the bag. */
    static bool preencheTransfusao(frmTraBolsa &w, int bolsa, int receptor);
    /** The first release check of bolsa (label etiqueta) typed in w: the
     *  bag of preencheColeta. */
    static void preenchePrimeiraConferencia(frmBolConferencia &w, const QString &etiqueta, int bolsa);
    /** Loads bolsa in w with a reason for its discard. */
    static void preencheInutilizacao(frmBolInutilizacao &w, int bolsa);

    /** Reception of a new donor: the new donation's code, or -1. */
    int recepcao(const QString &nome, const QString &documento);
    /** Screening accepted: "Aguardando Hematócrito". */
    bool triagem(int doacao);
    /** Haematocrit typed: "Aguardando Coleta". */
    bool hematocrito(int doacao);
    /** A donation from reception to "Aguardando Coleta"; -1 when a step failed. */
    int aguardandoColeta(const QString &nome, const QString &documento);
    /** Bag and label: "Aguardando Processamento"; the label, or empty. The
     *  label is drawn from the range, or typed as its ten digits numero. */
    QString coleta(int doacao, const QString &numero = {});
    /** Processing begun and the whole bag weighed: "Processamento". */
    bool pesagem(int doacao);
    /** The weighed bag split into red cells and plasma and closed: the red
     *  cells' component code, or -1. */
    int fracionamento(int doacao);
    /** A double bag processed and closed: the red cells' component code, or -1. */
    int processamento(int doacao);
    /** Serology typed by employee 5: "Aguardando conferência". */
    bool digitacao(int doacao);
    /** Serology conferred by employee 6: "Aguardando Envio SHT". */
    bool conferencia(int doacao);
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

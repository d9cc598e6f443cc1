#pragma once

#include "registers/RegisterWindow.h"

#include <QDate>

#include <functional>

class DataCombo;
class QCheckBox;
class QLabel;
class SelectList;

/** The serology exams: their order at result entry, default result, and
 *  where each goes on the donor card and on the exam report. The window
 *  opens on a new exam, as the other registers do. An exam marked
 *  "Resultado positivo/alterado bloqueia a emissão" also rejects the
 *  donation of a reactive or inconclusive result: its default is "NEG" or
 *  "NOR" (or none), and the mark taken off an active exam is a question.
 *  A change of the mark judges again the components of the donations
 *  holding a result of the exam other than "NEG" or "NOR": it is written by
 *  itself, after the rest of the record, on a connection of its own, and the
 *  components are judged a few donations per transaction, while the window
 *  shows the wait; a change cut before the end is finished when the window
 *  opens again. An exam that becomes active and rejecting (created or
 *  marked) applies to the donations of a date on, asked at its save; a
 *  donation before it is spared that exam's test. */
class frmExame : public RegisterWindow
{
    Q_OBJECT
public:
    /** The wait's box (a QProgressDialog) object name. */
    static const QString NomeEspera;
    /** How long the mark's change is waited for before its box shows. */
    static constexpr int AtrasoMs = 400;
    /** How many donations each transaction of the change judges again: no
     *  component stays locked to the other workstations longer than the
     *  judging of its few. */
    static int Lote;

    /** How many components in stock the exam's mark alone keeps out (-1:
     *  not known). The stock's rule is the release's: the window table
     *  gives it. */
    using Retidos = std::function<int(DbConnection &db, int exame)>;
    /** How many components in stock the exam would hold, active and marked
     *  from the donations of desde on (-1: not known; exame -1: a new
     *  exam, of which nothing is typed). Given by the window table. */
    using RetidosDesde = std::function<int(DbConnection &db, int exame, const QDate &desde)>;

    /** The dialog that asks from which donation date an exam applies. */
    static const QString NomeExigencia;

    explicit frmExame(QWidget *parent = nullptr);

    void setRetidos(Retidos retidos) { mRetidos = std::move(retidos); }
    void setRetidosDesde(RetidosDesde retidos) { mRetidosDesde = std::move(retidos); }
    void Salvar() override;

    DataCombo *dcbConclusao;
    QCheckBox *chkCampo[4];
    QLabel *lblBloqueia;
    /** From which donation date the exam applies, when it rejects. */
    QLabel *lblExigidoDesde;
    /** Says, of an exam as stored, that the donor's report leaves it out. */
    QLabel *lblLaudo;
    QLineEdit *Text1;
    SelectList *selResultadoPadrao;

protected:
    void novoRegistro() override;
    void registroMostrado() override;
    bool ValidaDados() override;
    void aoGravar() override;
    bool gravaOutrasLinhas(DbConnection &db, QString *erro) override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;

private:
    /** The question before the mark is taken off an active exam; false when
     *  the user does not confirm. */
    bool confirmaDesmarcar(const QString &nome);
    /** Asks from which donation date an exam that becomes active and
     *  rejecting applies (today by default), naming how many components in
     *  stock it would hold; false when the user cancels. */
    bool perguntaExigencia(const QString &nome, QDate *desde);
    /** After a save that marked the exam: offers to make the serology's
     *  cause of rejection of it when none names it. */
    void ofereceCausa(const QString &nome);
    /** Work done on a connection of its own; false with the reason in erro. */
    using Trabalho = std::function<bool(DbConnection &db, QString *erro)>;

    /** Writes the mark asked for in a transaction of its own, then judges
     *  its components again, showing the wait; false with the database's
     *  text in erro. */
    bool gravaMarca(QString *erro);
    /** Finishes a change of a mark left with components still to judge. */
    void terminaPendentes();
    /** Judges again the components of every change of a mark still to
     *  judge, a few donations per transaction. */
    static bool reavaliaPendentes(DbConnection &db, QString *erro);
    /** Runs trabalho on a thread and a connection of its own; past AtrasoMs
     *  a box shows texto while the window keeps painting. */
    bool emEspera(const QString &texto, const Trabalho &trabalho, QString *erro);

    Retidos mRetidos;
    RetidosDesde mRetidosDesde;
    /** The mark as stored when the save began, and the one asked for; -1:
     *  the save does not change it. */
    int mMarcaGravada = -1;
    int mMarcaPedida = -1;
    /** The save makes the exam active and rejecting, from this donation
     *  date on (null: it does not). */
    QDate mExigidoDesde;
    bool mGravou = false;
};

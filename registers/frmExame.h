#pragma once

#include "registers/RegisterWindow.h"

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
 *  A change of the mark judges again the components of every donation
 *  holding a result of the exam: it is written by itself, after the rest of
 *  the record, on a connection of its own, while the window shows the wait. */
class frmExame : public RegisterWindow
{
    Q_OBJECT
public:
    /** The wait's box (a QProgressDialog) object name. */
    static const QString NomeEspera;
    /** How long the mark's change is waited for before its box shows. */
    static constexpr int AtrasoMs = 400;

    /** How many components in stock the exam's mark alone keeps out (-1:
     *  not known). The stock's rule is the release's: the window table
     *  gives it. */
    using Retidos = std::function<int(DbConnection &db, int exame)>;

    explicit frmExame(QWidget *parent = nullptr);

    void setRetidos(Retidos retidos) { mRetidos = std::move(retidos); }
    void Salvar() override;

    DataCombo *dcbConclusao;
    QCheckBox *chkCampo[3];
    QLabel *lblBloqueia;
    QLineEdit *Text1;
    SelectList *selResultadoPadrao;

protected:
    void novoRegistro() override;
    bool ValidaDados() override;
    void aoGravar() override;
    bool gravaOutrasLinhas(DbConnection &db, QString *erro) override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;

private:
    /** The question before the mark is taken off an active exam; false when
     *  the user does not confirm. */
    bool confirmaDesmarcar(const QString &nome);
    /** Writes the mark asked for in a transaction of its own, showing the
     *  wait; false with the database's text in erro. */
    bool gravaMarca(QString *erro);

    Retidos mRetidos;
    /** The mark as stored when the save began, and the one asked for; -1:
     *  the save does not change it. */
    int mMarcaGravada = -1;
    int mMarcaPedida = -1;
    bool mGravou = false;
};

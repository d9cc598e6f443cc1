#pragma once

#include <QDate>
#include <QDialog>

class DbConnection;
class QLabel;
class QLineEdit;
class QPushButton;

/** The release cut-off of the site (CORTE_LIBERACAO, one date for every
 *  unit): donations dated up to it, whose collection the system did not
 *  record after it, are spared the serology's conference and the two release
 *  checks. Only the administrator changes it, answering a question ("Não"
 *  the default) that says how many components in stock the new date would
 *  spare; the database bounds it (never after the day before the first
 *  collection or conference it recorded, nor after yesterday) and records
 *  each change, who, when, before and after. Opened from Configurações
 *  Gerais. */
class frmCorteLiberacao : public QDialog
{
    Q_OBJECT
public:
    explicit frmCorteLiberacao(QWidget *parent = nullptr, DbConnection *conexao = nullptr);

    /** The cut-off stored, as last read; invalid when it could not be. */
    QDate corte() const { return mCorte; }
    /** The latest date it may take today, as last read. */
    QDate limite() const { return mLimite; }

    /** Reads again the value, its last change and the bound; false after
     *  saying why it could not. */
    bool Carrega();

    QLabel *lblCorte;
    QLabel *lblAlteracao;
    QLabel *lblLimite;
    QLineEdit *mskData;
    QPushButton *cmdGravar;
    QPushButton *cmdFechar;

    static const QString caption;

signals:
    /** The cut-off as each read found it (at opening, after a change saved
     *  or refused): what a window showing it shows. */
    void corteLido(const QDate &corte);

private slots:
    void cmdGravar_Click();
    void cmdFechar_Click();

private:
    bool recusa(const QString &texto);
    /** How many components in stock today the cut-off data spares; -1 when
     *  it cannot be read. */
    int poupados(const QDate &data);

    DbConnection *mConexao;
    QDate mCorte;
    QDate mLimite;
};

#pragma once

#include "reports/frmPeriodo.h"

#include <QMap>

#include <memory>

class QGroupBox;
class QRadioButton;
class Report;

/** The record books of the service (collection, processing, release,
 *  discard, component destination and transfusion) over a period. The
 *  frame sets the caption and the key, then chooses the book. */
class frmLivro2 : public frmPeriodo
{
    Q_OBJECT
public:
    explicit frmLivro2(QWidget *parent = nullptr);
    ~frmLivro2() override;

    /** Chooses the book: "Coleta", "Processamento", "Liberacao",
     *  "Inutilizado", "Destino de Componente" or "Transfusão". */
    void setLivro(const QString &sNome);
    QString livro() const { return mLivro; }
    /** The agency option of the transfusion book (1, 2, 3 or 5). */
    int opcao() const { return mOpcao; }

    /** The book's statement over the period; empty for an unknown book. */
    static Consulta MontaSQL(const QString &livro, int opcao, const QDate &de, const QDate &ate);

    QGroupBox *fraLivros = nullptr;
    QMap<int, QRadioButton *> optLivro;

protected:
    PeriodoDatas::Regras regras() const override;
    QString semDados() const override { return QStringLiteral("Não existem dados para serem apresentados!"); }
    bool preparaConsulta(const QDate &de, const QDate &ate, Consulta &consulta) override;
    void imprimeLinhas(const RecordsetPtr &linhas, bool imprimir) override;

private slots:
    void optLivro_Click(int index);

private:
    QString mLivro;
    int mOpcao = 1;
    std::unique_ptr<Report> mRelatorio;
};

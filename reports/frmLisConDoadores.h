#pragma once

#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"

#include <QDate>
#include <QVariantList>

#include <array>

class ConsultaEmEspera;
class DataCombo;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class SelectData;

/** "Lista de Convocação de Doadores": donors with a valid collection,
 *  narrowed by the filters, that the interval rules let donate again;
 *  printed, previewed or written to a CSV file (name and one phone). Every
 *  filter reaches the statement as a bound value. */
class frmLisConDoadores : public DataWindow
{
    Q_OBJECT
public:
    explicit frmLisConDoadores(QWidget *parent = nullptr);
    ~frmLisConDoadores() override;

    void Imprimir(bool loImprime) override;
    void aoAtivar() override;

    /** The birth dates of ages from menor to maior whole years on hoje:
     *  born after de, on or before ate. */
    static void faixaNascimento(int menor, int maior, const QDate &hoje, QDate *de, QDate *ate);
    /** One CSV field: quoted only when it holds a comma, a quote or a line
     *  break (quotes doubled); an apostrophe before a field starting with
     *  "=", "+", "-", "@", a tab or a carriage return. */
    static QString campoCsv(const QString &valor);

    QLineEdit *txtQtde;
    SelectData *datCidade;
    DataCombo *dcbCidade;
    std::array<QLineEdit *, 2> txtIdade{};
    QCheckBox *chkClubeDoador;
    QComboBox *cboSexo;
    SelectData *datTipoSanguineo;
    DataCombo *dcbTipoSanguineo;
    std::array<QLineEdit *, 2> txtDoacoes{};
    /** The words between and after the two boxes, singular or plural by
     *  the numbers typed ("doações nos últimos", "anos"). */
    std::array<QLabel *, 2> lblDoacoes{};
    QListWidget *lisInicial;
    QLabel *labArquivo;
    QPushButton *cmdArquivo;
    QPushButton *cmdGravarCSV;
    QLabel *labProgresso;
    QProgressBar *pgbFile;

private slots:
    void txtDoacoes_Change();
    void lisInicial_ItemCheck(int index);
    void cmdArquivo_Click();
    void cmdGravarCSV_Click();

private:
    struct Valores;
    /** The frame's save dialog for the CSV file, proposing the current name
     *  (in the documents folder while it has no folder); false when given up. */
    bool escolheArquivo();
    /** The filters read and checked; false after the first failure's message. */
    bool ValidaDados(Valores &v);
    /** The filters' clauses on the donor and on his counted donations,
     *  each with its values. */
    struct Clausulas
    {
        QString doador, doacao;
        QVariantList pDoador, pDoacao;
    };
    Clausulas clausulas(const Valores &v) const;
    /** The names of the first qtde donors that pass the filters, in name
     *  order: the last one bounds the listing. */
    QString sqlUltimoNome(const Valores &v, QVariantList &parametros) const;
    /** The statement of the report (csv false) or of the CSV file, for the
     *  donors named up to ultimoNome. */
    QString montaSql(const Valores &v, bool csv, const QVariant &ultimoNome, QVariantList &parametros) const;
    /** The statement of the report or of the CSV file when a number of
     *  donations in a period is asked for: the period's donations grouped
     *  once, for every donor together, and counted as the list counts them
     *  only for the donors who had that many. */
    QString sqlDoPeriodo(const Valores &v, bool csv, QVariantList &parametros) const;
    /** One read, shown as under way with "Cancelar" when it lasts; null when
     *  it failed (mErroLeitura says why) or was given up (cancelada). */
    RecordsetPtr le(const QString &sql, const QVariantList &parametros, bool *cancelada);
    /** The listing's rows: with a period, one statement; else the bound,
     *  then the statement. Null on failure or when given up (cancelada). */
    RecordsetPtr doadores(const Valores &v, bool csv, bool *cancelada);
    QString sentenca(const Valores &v) const;
    /** Keeps the rows the interval rules let donate; false (after the rule's
     *  message) when a rule cannot be read. */
    bool filtra(const RecordsetPtr &rs, QList<int> &mantidas, QProgressBar *progresso);
    void mensagem(const QString &texto);
    bool mAtualizandoIniciais = false;
    ConsultaEmEspera *mEspera;
    QString mErroLeitura;
};

#pragma once

#include <QWidget>

#include <array>
#include <memory>

class DataList;
class FonteRecordset;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class vmAjustes;

/** "Ajustes do Sistema": the data maintenance tool. Controls and their
 *  events only; everything else is the view model's. Not a document window:
 *  no permission key, no document commands, no saved placement. */
class viewAjustes : public QWidget
{
    Q_OBJECT
public:
    explicit viewAjustes(QWidget *parent = nullptr);
    ~viewAjustes() override;

    vmAjustes *viewModel() const { return mVm.get(); }

    QLineEdit *txtDoacaoNumero;
    QLabel *labDoacaoSituacao;
    QLabel *labDoacaoDoador;
    QComboBox *cboDoacaoSituacao;
    QPushButton *cmdDoacaoAtualiza;

    QTabWidget *tabView;
    std::array<QFrame *, 3> fraTab{};

    std::array<QLineEdit *, 2> txtDoadorRegistro{};
    std::array<QLabel *, 2> labDoadorNome{};
    std::array<QLabel *, 2> labDoadorNascimento{};
    std::array<QLabel *, 2> LabDoadorMae{};
    std::array<QPushButton *, 2> cmdVermais{};
    QPushButton *cmdDoadorUnir;

    QComboBox *cboPeriodoFoto;
    std::array<QPushButton *, 2> cmdManutencaoFotos{};
    QGroupBox *fraFotosAtualiza;
    QPlainTextEdit *txtResultadoFotos;
    QProgressBar *pgbManutencaoFotos;

    QTabWidget *SSTab1;
    std::array<QLineEdit *, 2> txtSearch{};
    std::array<DataList *, 2> dlsMantido{};
    std::array<DataList *, 2> dlsExcluido{};
    std::array<QPushButton *, 2> cmdUnir{};
    /** The rows each list shows (its own copy of a search's answer). */
    std::array<FonteRecordset *, 2> fonteMantido{};
    std::array<FonteRecordset *, 2> fonteExcluido{};

    /** The search boxes' placeholder. */
    static QString textoPesquisa();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void tabView_Click(int index);
    void txtDoacaoNumero_LostFocus();
    void cmdDoacaoAtualiza_Click();
    void txtDoadorRegistro_LostFocus(int index);
    void cmdVermais_Click(int index);
    void cmdDoadorUnir_Click();
    void cboPeriodoFoto_LostFocus();
    void cmdManutencaoFotos_Click(int index);
    void txtSearch_GotFocus(int index);
    void txtSearch_KeyDown(int index);
    void txtSearch_LostFocus(int index);
    void cmdUnir_Click(int index);

private:
    /** Whether a box loses the focus because the user leaves the window. */
    bool saiDaJanela(Qt::FocusReason motivo) const;
    void montaPagina1();
    void montaPagina2();
    void montaPagina3();

    std::unique_ptr<vmAjustes> mVm;
    bool mOculta = false;
};

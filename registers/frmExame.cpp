#include "registers/frmExame.h"

#include "controls/DataCombo.h"
#include "controls/NuloDesmarcado.h"
#include "controls/SelectData.h"
#include "platform/report/Report.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

RegisterWindow::Definicao definicaoExame()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Exame");
    d.tabela = QStringLiteral("EXAME");
    d.marca = QStringLiteral("EXAME");
    d.colunas = QStringLiteral("SELECT * FROM EXAME ");
    d.carregaPorCodigo = true;
    d.pesquisa = QStringLiteral("SELECT CODIGO, DESCRICAO AS \"Descrição\", POSICAO_CARTEIRA AS \"Posição carteira\" "
                                "FROM EXAME");
    // The order with at least two digits; an empty part leaves its place
    // empty instead of blanking the whole line.
    d.listagem = QStringLiteral(
        "SELECT ORDEM, "
        "CASE WHEN ORDEM BETWEEN 0 AND 9 THEN '0' || CAST(ORDEM AS VARCHAR(11)) "
        "ELSE COALESCE(CAST(ORDEM AS VARCHAR(11)), '') END || '-' || COALESCE(DESCRICAO, '') "
        "|| ' - Pos. Cart.: ' || COALESCE(CAST(POSICAO_CARTEIRA AS VARCHAR(11)), '') "
        "|| ' - Situação: ' || COALESCE(EXAME.SITUACAO, '') AS DESCRICAO, RESULTADO_PADRAO "
        "FROM EXAME ORDER BY EXAME.ORDEM");
    return d;
}

} // namespace

frmExame::frmExame(QWidget *parent)
    : RegisterWindow(definicaoExame(), parent)
{
    setObjectName(QStringLiteral("frmExame"));
    selResultadoPadrao = new SelectList(this);
    selResultadoPadrao->setObjectName(QStringLiteral("selResultadoPadrao"));
    selResultadoPadrao->setConexao(conexao());
    selResultadoPadrao->Refresh();

    QLineEdit *ordem = criaCampo(3, QStringLiteral("ORDEM"), RegraTexto::Nenhuma, true);
    poe(ordem, QStringLiteral("Ordem"), 0, 0);
    poe(criaCampo(0, QStringLiteral("DESCRICAO")), QStringLiteral("Descrição"), 0, 1, 2);
    dcbConclusao = new DataCombo(this);
    dcbConclusao->setObjectName(QStringLiteral("dcbConclusao"));
    dcbConclusao->setListaDeValores(selResultadoPadrao, QStringLiteral("RESULTADOS"));
    liga(dcbConclusao, QStringLiteral("RESULTADO_PADRAO"));
    poe(dcbConclusao, QStringLiteral("Resultado Padrão"), 1, 0);
    const char *const flags[3][2] = {
        {"MULTIPLOS_RESULTADOS", "Possui múltiplos resultados na digitação"},
        {"UNIAO_TIPO_AND", "União do tipo E com os exames da mesma posição para a liberação da emissão"},
        {"BLOQUEIA_CARTEIRA", "Resultado positivo/alterado bloqueia a emissão"},
    };
    for (int i = 0; i < 3; ++i) {
        chkCampo[i] = new QCheckBox(QString::fromUtf8(flags[i][1]), this);
        chkCampo[i]->setObjectName(QStringLiteral("chkCampo_%1").arg(i));
        // An exam without a stored flag does not have it.
        chkCampo[i]->setProperty(NuloDesmarcado, true);
        liga(chkCampo[i], QString::fromLatin1(flags[i][0]));
    }
    grade()->addWidget(chkCampo[0], 3, 1, 1, 2);

    const QString dicaPosicao =
        QStringLiteral("Definindo a posição como zero o exame não é impresso na carteira de doador!");
    auto *carteira = new QGroupBox(QStringLiteral("Dados para emissão da carteira de doação"), this);
    auto *gc = new QGridLayout(carteira);
    QLineEdit *legenda = criaCampo(1, QStringLiteral("LEGENDA_CARTEIRA"));
    QLineEdit *posicao = criaCampo(2, QStringLiteral("POSICAO_CARTEIRA"), RegraTexto::Nenhuma, true);
    posicao->setToolTip(dicaPosicao);
    gc->addWidget(new QLabel(QStringLiteral("Legenda"), carteira), 0, 0);
    gc->addWidget(legenda, 1, 0);
    gc->addWidget(new QLabel(QStringLiteral("Posição"), carteira), 0, 1);
    gc->addWidget(posicao, 1, 1);
    gc->addWidget(chkCampo[1], 2, 0, 1, 2);
    gc->addWidget(chkCampo[2], 3, 0, 1, 2);
    grade()->addWidget(carteira, 4, 0, 1, 3);

    auto *laudo = new QGroupBox(QStringLiteral("Dados para emissão do laudo"), this);
    auto *gl = new QGridLayout(laudo);
    QLineEdit *individual = criaCampo(5, QStringLiteral("LEGENDA_LAUDO"));
    QLineEdit *pagina = criaCampo(4, QStringLiteral("POSICAO_LAUDO"), RegraTexto::Nenhuma, true);
    pagina->setToolTip(dicaPosicao);
    QLineEdit *campoWord = criaCampo(6, QStringLiteral("CAMPO_LAUDO"));
    QLineEdit *geral = criaCampo(7, QStringLiteral("LEGENDA_LAUDO_GERAL"));
    gl->addWidget(new QLabel(QStringLiteral("Legenda individual"), laudo), 0, 0);
    gl->addWidget(individual, 1, 0);
    gl->addWidget(new QLabel(QStringLiteral("Página"), laudo), 0, 1);
    gl->addWidget(pagina, 1, 1);
    gl->addWidget(new QLabel(QStringLiteral("Campo no modelo do laudo"), laudo), 2, 0);
    gl->addWidget(campoWord, 3, 0);
    gl->addWidget(new QLabel(QStringLiteral("Legenda geral"), laudo), 2, 1);
    gl->addWidget(geral, 3, 1);
    grade()->addWidget(laudo, 5, 0, 1, 3);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    liga(Text1, QStringLiteral("DATA_INATIVACAO"));
    poe(Text1, QStringLiteral("Data da inativação"), 3, 0);

    setFocoAposNovo(ordem);
    setFocoAposExcluir(txtCampo(0));
    carrega();
}

void frmExame::novoRegistro()
{
    // A new exam starts with its three flags clear.
    for (const char *campo : {"MULTIPLOS_RESULTADOS", "UNIAO_TIPO_AND", "BLOQUEIA_CARTEIRA"})
        registro()->setValue(QString::fromLatin1(campo), 0);
}

void frmExame::preparaRelatorio(Report &relatorio, bool)
{
    relatorio.setTextObject(QStringLiteral("Coluna1"), QStringLiteral("Descrição"));
    relatorio.setTextObject(QStringLiteral("Coluna2"), QStringLiteral("Res. Padrão"));
}

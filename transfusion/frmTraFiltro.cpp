/*
 * Asks when a bag was processed and, depending on which group boxes are showing, its final volume
 * and the filter used. The constructor builds the boxes and loads the active filters; the caller
 * sets the bag's volume and the boxes' visibility before running the dialog. OK checks the visible
 * boxes from top to bottom and closes only when they all pass, while Cancel closes without
 * checking. The caller reads the answers from the widgets and getters once the validity flag is
 * true.
 */
#include "transfusion/frmTraFiltro.h"

#include "controls/CaixaMascarada.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/RunState.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmTraFiltro::frmTraFiltro(QWidget *parent)
    : QDialog(parent)
    , fraData(new QGroupBox(QStringLiteral("Data / Hora"), this))
    , mskData(new QLineEdit(fraData))
    , fraVolume(new QGroupBox(QStringLiteral("Volume Final"), this))
    , txtVolume_Final(new QLineEdit(fraVolume))
    , fraFiltro(new QGroupBox(QStringLiteral("Filtro utilizado"), this))
    , dcbFiltro(new DataCombo(fraFiltro))
    , datFiltro(new SelectData(this))
    , cmdOk(new QPushButton(QStringLiteral("&Ok"), this))
    , cmdCancelar(new QPushButton(QStringLiteral("&Cancelar"), this))
{
    setObjectName(QStringLiteral("frmTraFiltro"));
    setWindowTitle(QStringLiteral("Beneficiamento"));
    // Only the two buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    fraData->setObjectName(QStringLiteral("fraData"));
    mskData->setObjectName(QStringLiteral("mskData"));
    CaixaMascarada::aplica(mskData, CaixaMascarada::DataHora);
    fraVolume->setObjectName(QStringLiteral("fraVolume"));
    txtVolume_Final->setObjectName(QStringLiteral("txtVolume_Final"));
    txtVolume_Final->setAlignment(Qt::AlignCenter);
    fraFiltro->setObjectName(QStringLiteral("fraFiltro"));
    dcbFiltro->setObjectName(QStringLiteral("dcbFiltro"));
    datFiltro->setObjectName(QStringLiteral("datFiltro"));
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    // The filter box starts hidden and the volume box showing. A hidden box takes no room in the
    // layout, and OK skips its check.
    fraFiltro->hide();

    (new QVBoxLayout(fraData))->addWidget(mskData);
    (new QVBoxLayout(fraVolume))->addWidget(txtVolume_Final);
    (new QVBoxLayout(fraFiltro))->addWidget(dcbFiltro);
    auto *l = new QVBoxLayout(this);
    l->addWidget(fraData);
    l->addWidget(fraVolume);
    l->addWidget(fraFiltro);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdOk);
    botoes->addWidget(cmdCancelar);
    l->addLayout(botoes);

    datFiltro->setConexao(ConexaoPrincipal());
    datFiltro->setSqlWhere(QStringLiteral("SITUACAO='Ativo'"));
    dcbFiltro->setRowSource(datFiltro,
                            QStringLiteral("SELECT CODIGO, FABRICANTE_LOTE || ' - ' || VENCIMENTO || ' - ' || "
                                           "FABRICANTE_NOME AS DESCRICAO FROM FILTRO"));
    dcbFiltro->setListField(QStringLiteral("DESCRICAO"));
    dcbFiltro->setBoundColumn(QStringLiteral("CODIGO"));
    // Runs the query, so the connection, condition, row source and columns have to be set first.
    datFiltro->Refresh();

    connect(cmdOk, &QPushButton::clicked, this, &frmTraFiltro::cmdOk_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmTraFiltro::cmdCancelar_Click);
}

void frmTraFiltro::cmdOk_Click()
{
    // Cleared first, so that each refusal below can simply return and leave the dialog open for
    // correction.
    mValida = false;
    const auto recusa = [this](const QString &texto) {
        Mensagens::show(this, QMessageBox::Critical, QStringLiteral("Beneficiamento"), texto);
    };
    // The text must match the whole pattern and be a real date: 31/02/2024 10:00 is refused, as is
    // a half-filled mask.
    if (!QDateTime::fromString(mskData->text(), QStringLiteral("dd/MM/yyyy HH:mm")).isValid()) {
        recusa(QStringLiteral("Data/Hora inválida!"));
        return;
    }
    // isHidden() tells whether the box itself was hidden, whatever the state of the dialog around
    // it.
    if (!fraVolume->isHidden()) {
        bool ok = false;
        const double volume = QString(txtVolume_Final->text()).replace(QLatin1Char(','), QLatin1Char('.'))
                                  .trimmed().toDouble(&ok);
        if (!ok || volume <= 0 || volume > mVolume) {
            recusa(QStringLiteral("Volume final incorreto!"));
            return;
        }
        mVolumeFinal = volume;
    }
    // With nothing chosen the text converts to 0, so only a positive filter code passes.
    if (!fraFiltro->isHidden() && dcbFiltro->BoundText().toInt() <= 0) {
        recusa(QStringLiteral("Filtro não pode ser vazio!"));
        return;
    }
    mValida = true;
    accept();
}

void frmTraFiltro::cmdCancelar_Click()
{
    mValida = false;
    reject();
}

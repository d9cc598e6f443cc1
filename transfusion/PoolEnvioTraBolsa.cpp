/*
 * Connects the transfusion window's pool grid and send button to the pool dialog and to the
 * sender. Both need a saved document, and the window is reloaded after the dialog or when the
 * sender asks for it. The bar, the sender and the connections are tied to the window's lifetime.
 * Call it once per window, since a second call would add another bar and run each handler twice.
 */
#include "transfusion/PoolEnvioTraBolsa.h"
#include "controls/ExigeDireito.h"

#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "transfusion/EnvioSHTTransfusao.h"
#include "transfusion/frmPool.h"
#include "transfusion/frmTraBolsa.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

void LigaPoolEEnvio(frmTraBolsa &janela)
{
    frmTraBolsa *j = &janela;
    QObject::connect(janela.axgPool, &axgrid::BtnClick, j, [j](int &Col) {
        if (Col != 1)
            return;
        // A pool belongs to a saved document.
        if (j->Documento() < 1 && !j->salva())
            return;
        // Read after the save above, which is what gives a new document its number.
        const int documento = j->Documento();
        const int receptor = j->Receptor();
        {
            // The inner block destroys the dialog before the window reloads its data.
            frmPool dlg(j);
            dlg.labNrPool->setText(j->axgPool->TextMatrix(j->axgPool->Row(), 1));
            if (auto *responsaveis = j->findChild<SelectData *>(QStringLiteral("datResponsavel")))
                dlg.datResponsavel->copiaCondicao(*responsaveis);
            dlg.datResponsavel->Refresh();
            if (!dlg.AtualizaDados(documento, receptor))
                return;
            frmTraBolsa::exibeModal(dlg);
        }
        j->CarregaDados(documento, receptor);
    });

    auto *barra = new QProgressBar(j);
    barra->setObjectName(QStringLiteral("pbarEnviar"));
    barra->setVisible(false);
    // The bar takes a new row under the last one, across all columns.
    if (auto *grade = qobject_cast<QGridLayout *>(j->layout()))
        grade->addWidget(barra, grade->rowCount(), 0, 1, grade->columnCount());
    auto *envio = new EnvioSHTTransfusao(j, barra, j);
    envio->setObjectName(QStringLiteral("EnvioSHT"));
    QObject::connect(janela.cmdEnviar, &QPushButton::clicked, j, [j, envio] {
        if (!exigeDireito(*j, QStringLiteral("A")) || j->Documento() < 1 || envio->emAndamento())
            return;
        // The button is disabled only when the run really started, so a refused start leaves it
        // usable.
        if (envio->inicia(j->Documento()))
            j->cmdEnviar->setEnabled(false);
    });
    QObject::connect(envio, &EnvioSHTTransfusao::terminado, j, [j](bool recarregar) {
        if (recarregar)
            j->CarregaDados(j->Documento(), j->Receptor());
        else
            j->AtualizaBotoes();
    });
}

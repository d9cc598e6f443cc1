#pragma once

#include "controls/PesquisaBolsa.h"
#include "donation/frmDoacao.h"
#include "donation/frmDoador.h"
#include "donation/frmTriagem.h"
#include "movements/frmBolConfirmacao.h"
#include "movements/frmEmpBolCedida.h"
#include "production/frmColeta.h"
#include "release/frmSorResultado.h"
#include "transfusion/frmTraBolsa.h"

#include <QDialog>

#include <array>
#include <functional>

/** The bag prompts answered as a user who gives up. */
class PesquisaDesistida : public PesquisaBolsaDialogo
{
public:
    bool pedirNumero(const QString &, QString *) override { return false; }
    int escolherComponente(const RecordsetPtr &) override { return 0; }
};

/** While one lives, the modal dialogs the data windows show of their own
 *  as they open (each window's exibeModal: a donor's search, a collection's
 *  choice) are answered by desiste, as a user who gives them up would (by
 *  default closed at once), and so are the bag prompts (PesquisaDesistida);
 *  as it goes, each is shown again. */
class ModaisDesistidos
{
public:
    using Desiste = std::function<void(QDialog &)>;

    explicit ModaisDesistidos(Desiste desiste = [](QDialog &d) { d.reject(); })
    {
        for (Desiste *exibe : exibicoes())
            *exibe = desiste;
        PesquisaBolsaDialogo::instalar(&mPesquisa);
    }
    ~ModaisDesistidos()
    {
        for (Desiste *exibe : exibicoes())
            *exibe = [](QDialog &d) { d.exec(); };
        PesquisaBolsaDialogo::instalar(nullptr);
    }
    ModaisDesistidos(const ModaisDesistidos &) = delete;
    ModaisDesistidos &operator=(const ModaisDesistidos &) = delete;

    /** The bag prompts' answer, to install again after another. */
    PesquisaBolsaDialogo *pesquisa() { return &mPesquisa; }

private:
    static std::array<Desiste *, 8> exibicoes()
    {
        return {&frmDoacao::exibeModal, &frmTriagem::exibeModal, &frmColeta::exibeModal,
                &frmDoador::exibeModal, &frmSorResultado::exibeModal, &frmTraBolsa::exibeModal,
                &frmEmpBolCedida::exibeModal, &frmBolConfirmacao::exibeModal};
    }

    PesquisaDesistida mPesquisa;
};

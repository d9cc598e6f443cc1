#pragma once

#include "controls/CaixaMascarada.h"
#include "controls/DataCombo.h"
#include "controls/FoneCpf.h"
#include "controls/SelectData.h"
#include "donation/Recepcao.h"
#include "platform/db/Recordset.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>
#include <vector>

class DbConnection;

/** What the reception (frmDoacao) and the donor register (frmDoador) do
 *  alike with the donor's personal data, address and contacts: the same
 *  lists behind the pickers, the same DOADOR columns, the same name,
 *  address and phone rows, the same formatting as a box is left, the same
 *  reading for the save's check (Recepcao::ValidaCampos at the reception,
 *  Recepcao::ValidaDoador in the register). Each window creates its controls
 *  in its own order (the order Enter and Tab follow) and lays out the rows
 *  that differ between the two. Both name the donor's controls alike
 *  (txtCampo, dcbCampo, dcbNaturalidade, …), so Janela is either window;
 *  they number the social-name and e-mail boxes the other way round, given
 *  as Caixas. */
namespace CamposDoador {

/** Where each window keeps the social name and the e-mail. */
struct Caixas
{
    int nomeSocial;
    int email;
};

/** The sources of the donor's pickers, children of the window. */
struct Fontes
{
    explicit Fontes(QObject *janela);

    SelectData *datCidade;
    SelectData *datNaturalidade;
    SelectData *datProfissao;
    SelectData *datPais;
    SelectList *selRaca;
    SelectList *selEscolaridade;
    SelectList *selReligiao;
    SelectList *selEstadoCivil;
    SelectList *selSexo;
    SelectList *selNacionalidade;

    /** Reads every list; last in the window's constructor. */
    void atualiza();
};

/** The reception's rule for box indice of a window that keeps the social
 *  name and the e-mail in caixas. */
int regraDaRecepcao(int indice, Caixas caixas);

/** Formats caixa, box indice, as it is left; the name also remakes the
 *  initials. */
void formataAoSair(QLineEdit *caixa, int indice, Caixas caixas, QLabel *iniciais);

/** The initials of nome as it is saved (formatted as its box does when
 *  left), cut to cabem characters (0: no limit). */
QString iniciaisParaGravar(const QString &nome, int cabem);

/** Remakes the initials from the name as the save finds it, to what their
 *  column of doador holds: a save from the keyboard does not leave the name's
 *  box, and a long name has more initials than the column keeps. */
template <class Janela>
void montaIniciais(Janela &w, Recordset &doador)
{
    w.lblIniciais->setText(
        iniciaisParaGravar(w.txtCampo[0]->text(), doador.Fields(QStringLiteral("INICIAIS")).DefinedSize()));
}

/** The donor's fields of the window, as the checks read them. */
template <class Janela>
Recepcao::CamposRecepcao le(const Janela &w)
{
    Recepcao::CamposRecepcao c;
    c.nome = w.txtCampo[0]->text();
    c.nascimento = CaixaMascarada::valor(w.mskDataNascimento);
    c.profissao = w.dcbProfissao->BoundText().toInt();
    c.sexo = w.dcbCampo[0]->BoundText().toString();
    c.pais = w.dcbPais->BoundText().toInt();
    c.paisTexto = w.dcbPais->currentText();
    c.nacionalidade = w.dcbCampo[5]->BoundText().toString();
    c.naturalidade = w.dcbNaturalidade->BoundText().toInt();
    c.naturalidadeTexto = w.dcbNaturalidade->currentText();
    c.naturalidadeMunicipio = w.dcbNaturalidade->campoDaEscolha(QStringLiteral("MUNICIPIO_SHT"));
    c.cidade = w.dcbCidade->BoundText().toInt();
    c.cidadeTexto = w.dcbCidade->currentText();
    c.cidadeMunicipio = w.dcbCidade->campoDaEscolha(QStringLiteral("MUNICIPIO_SHT"));
    return c;
}

/** The phone boxes and the pickers on their lists of db. */
template <class Janela>
void prepara(Janela &w, Fontes &f, DbConnection *db)
{
    for (int i : {Recepcao::FoneCelular, Recepcao::FoneResidencial, Recepcao::FoneComercial})
        FoneCpf::caixaFone(w.txtCampo[size_t(i)]);
    f.datPais->setSqlOrderBy(QStringLiteral("NOME ASC"));
    w.dcbPais->setListField(QStringLiteral("NOME"));
    const std::pair<PickerSource *, std::pair<DataCombo *, const char *>> listas[] = {
        {f.datCidade, {w.dcbCidade, "CIDADE"}},
        {f.datProfissao, {w.dcbProfissao, "PROFISSAO"}},
        {f.datNaturalidade, {w.dcbNaturalidade, "NATURALIDADE"}},
        {f.datPais, {w.dcbPais, "PAIS"}},
        {f.selRaca, {w.dcbCampo[2], "RACA"}},
        {f.selEscolaridade, {w.dcbCampo[4], "ESCOLARIDADE"}},
        {f.selReligiao, {w.dcbCampo[1], "RELIGIAO"}},
        {f.selEstadoCivil, {w.dcbCampo[3], "ESTADO_CIVIL"}},
        {f.selSexo, {w.dcbCampo[0], "SEXO"}},
        {f.selNacionalidade, {w.dcbCampo[5], "NACIONALIDADE"}},
    };
    for (const auto &[fonte, alvo] : listas) {
        fonte->setConexao(db);
        alvo.first->setRowSource(fonte, QLatin1String(alvo.second));
    }
}

/** Reads both city pickers again, keeping each choice: a city added or
 *  corrected from the button beside one is a city of the other too. */
template <class Janela>
void releCidades(Janela &w)
{
    w.dcbCidade->releMantendoTexto();
    w.dcbNaturalidade->releMantendoTexto();
}

/** The donor's controls and their DOADOR columns. */
template <class Janela>
std::vector<std::pair<QWidget *, const char *>> colunas(Janela &w, Caixas caixas)
{
    return {
        {w.txtCampo[0], "NOME"},         {w.txtCampo[size_t(caixas.nomeSocial)], "NOME_SOCIAL"},
        {w.txtCodigoNr, "CODIGO_NR"},    {w.txtCodigoAno, "CODIGO_ANO"},
        {w.mskDataNascimento, "NASCIMENTO"}, {w.lblIniciais, "INICIAIS"},
        {w.dcbCampo[0], "SEXO"},         {w.txtCampo[1], "PAI"},
        {w.txtCampo[2], "MAE"},          {w.dcbNaturalidade, "NATURALIDADE"},
        {w.dcbCampo[3], "ESTADO_CIVIL"}, {w.dcbCampo[1], "RELIGIAO"},
        {w.dcbCampo[4], "ESCOLARIDADE"}, {w.dcbCampo[5], "NACIONALIDADE"},
        {w.dcbPais, "PAIS"},             {w.dcbCampo[2], "RACA"},
        {w.dcbProfissao, "PROFISSAO"},   {w.txtCampo[7], "CEP"},
        {w.txtCampo[8], "ENDERECO"},     {w.txtCampo[9], "BAIRRO"},
        {w.txtCampo[size_t(caixas.email)], "EMAIL"}, {w.dcbCidade, "CIDADE"},
        {w.txtCampo[10], "FONE_RESIDENCIAL"}, {w.txtCampo[3], "FONE_CELULAR"},
        {w.txtCampo[11], "FONE_COMERCIAL"}, {w.txtCampo[12], "RAMAL"},
    };
}

/** Places caixa in grade at row linha + 1 under its label at row linha. */
void poe(QGridLayout *grade, const char *rotulo, QWidget *caixa, int linha, int coluna, int largura = 1);

/** Places the registration number's boxes in grade at row linha, columns
 *  coluna and coluna + 1, with a point between them: it reads as it does in
 *  the lists and labels, number "." year. The boxes keep their parent (and
 *  so their place in the Tab order). */
void poeRegistro(QGridLayout *grade, QLineEdit *numero, QLineEdit *ano, int linha, int coluna);

/** Lays out, from row linha of grade, the name with the registration number
 *  and the photo, then the social name, birth date, initials and sex: four
 *  rows (the photo spans six). */
template <class Janela>
void poeIdentificacao(Janela &w, QGridLayout *grade, int linha, Caixas caixas)
{
    poe(grade, "Nome", w.txtCampo[0], linha, 0, 3);
    grade->addWidget(new QLabel(QStringLiteral("Registro"), grade->parentWidget()), linha, 3);
    poeRegistro(grade, w.txtCodigoNr, w.txtCodigoAno, linha + 1, 3);
    // The two boxes share one caption: messages name each.
    w.txtCodigoNr->setAccessibleName(QStringLiteral("Registro"));
    w.txtCodigoAno->setAccessibleName(QStringLiteral("Registro (ano)"));
    grade->addWidget(w.imgCampo, linha, 5, 6, 1);
    w.imgCampo->setAccessibleName(QStringLiteral("Foto"));
    poe(grade, "Nome Social", w.txtCampo[size_t(caixas.nomeSocial)], linha + 2, 0, 2);
    poe(grade, "Data Nascimento", w.mskDataNascimento, linha + 2, 2);
    poe(grade, "Iniciais do Nome", w.lblIniciais, linha + 2, 3);
    poe(grade, "Sexo", w.dcbCampo[0], linha + 2, 4);
}

/** Lays out, from row linha of grade, the postcode, street and district:
 *  two rows. */
template <class Janela>
void poeEndereco(Janela &w, QGridLayout *grade, int linha)
{
    poe(grade, "CEP", w.txtCampo[7], linha, 0);
    grade->addWidget(w.cmdCEP, linha + 1, 1);
    poe(grade, "Endereço", w.txtCampo[8], linha, 2, 2);
    poe(grade, "Bairro", w.txtCampo[9], linha, 4, 2);
}

/** Lays out, from row linha of grade, the phones and the extension: two
 *  rows. */
template <class Janela>
void poeFones(Janela &w, QGridLayout *grade, int linha)
{
    poe(grade, "Fone Residencial", w.txtCampo[10], linha, 0);
    poe(grade, "Celular", w.txtCampo[3], linha, 1);
    poe(grade, "Fone Comercial", w.txtCampo[11], linha, 2);
    poe(grade, "Ramal", w.txtCampo[12], linha, 3);
}

} // namespace CamposDoador

/*
 * Creates and refreshes the lists behind the donor pickers, places captioned boxes in a grid and
 * formats a box as it is left. Box numbers that differ between windows pass through
 * regraDaRecepcao before Recepcao formats the text. Leaving the name box and saving build the
 * initials from the same formatted name, so both give the same letters, apart from the cut to the
 * column's size.
 */
#include "donation/CamposDoador.h"

#include <QHBoxLayout>

namespace CamposDoador {

Fontes::Fontes(QObject *janela)
    : datCidade(new SelectData(janela)),
      datNaturalidade(new SelectData(janela)),
      datProfissao(new SelectData(janela)),
      datPais(new SelectData(janela)),
      selRaca(new SelectList(janela)),
      selEscolaridade(new SelectList(janela)),
      selReligiao(new SelectList(janela)),
      selEstadoCivil(new SelectList(janela)),
      selSexo(new SelectList(janela)),
      selNacionalidade(new SelectList(janela))
{
}

// Comes after prepara, which gives the sources their connection and datPais its sort order.
void Fontes::atualiza()
{
    for (SelectData *s : {datCidade, datProfissao, datNaturalidade, datPais})
        s->Refresh();
    for (SelectList *s : {selRaca, selEscolaridade, selReligiao, selEstadoCivil, selSexo, selNacionalidade})
        s->Refresh();
}

void poe(QGridLayout *grade, const char *rotulo, QWidget *caixa, int linha, int coluna, int largura)
{
    grade->addWidget(new QLabel(QString::fromUtf8(rotulo), grade->parentWidget()), linha, coluna);
    // The box may span several columns, its label just one; with linha 2 they take rows 2 and 3.
    grade->addWidget(caixa, linha + 1, coluna, 1, largura);
}

void poeRegistro(QGridLayout *grade, QLineEdit *numero, QLineEdit *ano, int linha, int coluna)
{
    // The row joins the grid first: a box added to it then stays a child of
    // the grid's widget.
    auto *linhaRegistro = new QHBoxLayout;
    linhaRegistro->setContentsMargins(0, 0, 0, 0);
    linhaRegistro->setSpacing(2);
    grade->addLayout(linhaRegistro, linha, coluna, 1, 2);
    auto *ponto = new QLabel(QStringLiteral("."), grade->parentWidget());
    ponto->setObjectName(QStringLiteral("lblPontoRegistro"));
    ponto->setFont(numero->font());
    // Equal stretch shares the spare width between the two boxes, while the point keeps its own.
    linhaRegistro->addWidget(numero, 1);
    linhaRegistro->addWidget(ponto);
    linhaRegistro->addWidget(ano, 1);
}

int regraDaRecepcao(int indice, Caixas caixas)
{
    if (indice == caixas.nomeSocial)
        return Recepcao::NomeSocial;
    if (indice == caixas.email)
        return Recepcao::Email;
    // The other boxes have the same number in both windows.
    return indice;
}

void formataAoSair(QLineEdit *caixa, int indice, Caixas caixas, QLabel *iniciais)
{
    const QString formatado = Recepcao::FormataCampo(regraDaRecepcao(indice, caixas), caixa->text());
    // Set only when different, since setText moves the cursor and clears the undo history.
    if (formatado != caixa->text())
        caixa->setText(formatado);
    if (indice == Recepcao::Nome)
        iniciais->setText(Recepcao::MontaIniciais(formatado));
}

QString iniciaisParaGravar(const QString &nome, int cabem)
{
    const QString iniciais = Recepcao::MontaIniciais(Recepcao::FormataCampo(Recepcao::Nome, nome));
    // With cabem 3, "ABCDE" becomes "ABC".
    return cabem > 0 ? iniciais.left(cabem) : iniciais;
}

} // namespace CamposDoador

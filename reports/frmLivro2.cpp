/*
 * Prints the blood bank's registers, one book at a time, over a chosen period. setLivro records
 * the book and loads its report layout; preparaConsulta then builds the book's statement, and
 * imprimeLinhas feeds the resulting rows to the loaded report. The three share mLivro, mOpcao and
 * mRelatorio, so a book must be set before its query is prepared. The agency option matters to the
 * transfusion book alone, where it changes the layout, the rows and their order.
 */
#include "reports/frmLivro2.h"

#include "controls/RegistroDoador.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "session/NomeDaUnidade.h"
#include "session/ResultadoLido.h"
#include "session/RunState.h"

#include <QGridLayout>
#include <QHash>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

// Names are compared exactly, accents included: "Transfusão" has its tilde while "Liberacao" has
// none. MontaSQL tests the same names, so a book added or renamed here must be changed there too.
// An unknown name gives an empty string, which setLivro takes as no layout.
QString layoutDoLivro(const QString &livro, int opcao)
{
    if (livro == u"Coleta"_s)
        return u"crpLivColeta"_s;
    if (livro == u"Processamento"_s)
        return u"crpLivProcessamento"_s;
    if (livro == u"Liberacao"_s)
        return u"crpLivLiberacao"_s;
    if (livro == u"Inutilizado"_s)
        return u"crpLivInutilizado"_s;
    if (livro == u"Destino de Componente"_s)
        return u"crpLivDestinoComponente"_s;
    // The layout goes with the row order MontaSQL chooses: option 1 sorts by end date before
    // agency, the other options by agency first.
    if (livro == u"Transfusão"_s)
        return opcao == 1 ? u"crpLivTraOvd"_s : u"crpLivTransfusao"_s;
    return {};
}

} // namespace

frmLivro2::frmLivro2(QWidget *parent) : frmPeriodo(parent)
{
    setObjectName(QStringLiteral("frmLivro2"));
    setWindowTitle(QStringLiteral("Livro de Coleta"));
    fraLivros = new QGroupBox(QStringLiteral("Livro"), this);
    fraLivros->setObjectName(QStringLiteral("fraLivros"));
    auto *caixa = new QVBoxLayout(fraLivros);
    // Each option names its agency as the transfusion book does (the unit's
    // own by the unit's name); option 1 is the blood bank itself and also
    // takes every agency above 5. An agency the register lacks has no
    // transfusions to list and no option; one it names nothing keeps its
    // number.
    QHash<int, QString> nomes;
    // With no connection, or when the query fails, the names stay empty and option 1 is the only
    // one offered.
    if (DbConnection *db = ConexaoPrincipal()) {
        if (RecordsetPtr rs = db->openRecordset(QStringLiteral("SELECT AGENCIA.CODIGO, ")
                                                + NomeDaUnidade::daAgencia(QStringLiteral("AGENCIA"))
                                                + QStringLiteral(" FROM AGENCIA WHERE AGENCIA.CODIGO IN (1, 2, 3, 5)"))) {
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
                const int codigo = rs->value(0).toInt();
                const QString nome = rs->value(1).toString().trimmed();
                // The entry is made even for a blank name, because its presence is what grants the
                // option below. Agency 3 with a blank name becomes "Agência 3".
                nomes.insert(codigo, nome.isEmpty() ? QStringLiteral("Agência %1").arg(codigo) : nome);
            }
        }
    }
    // These numbers are agency codes, not positions: the same value goes into the transfusion
    // query. They must match the codes asked for in the query above.
    for (int indice : {1, 2, 3, 5}) {
        // Option 1 stays even if the register lacks agency 1, because it also covers the agencies
        // above 5 and because its button is dereferenced after the loop.
        if (indice != 1 && !nomes.contains(indice))
            continue;
        // The fallback can only serve option 1, as the others were skipped when they had no name.
        // It then reads "Banco de Sangue e demais agências".
        QString legenda = nomes.value(indice, QStringLiteral("Banco de Sangue"));
        if (indice == 1)
            legenda += QStringLiteral(" e demais agências");
        // The group box as parent owns the buttons and makes them exclude one another.
        auto *opt = new QRadioButton(legenda, fraLivros);
        opt->setObjectName(QStringLiteral("optLivro_%1").arg(indice));
        caixa->addWidget(opt);
        optLivro.insert(indice, opt);
        // The index is captured by value because the loop variable is gone by the time of the
        // click.
        connect(opt, &QRadioButton::clicked, this, [this, indice] { optLivro_Click(indice); });
    }
    // Checking the button from code does not emit clicked, so this neither loads a layout nor sets
    // the book.
    optLivro.value(1)->setChecked(true);
    // Only the transfusion book has a use for the agency choice, so the group starts hidden.
    fraLivros->hide();
    mLayout->addWidget(fraLivros, 2, 0, 1, 2);
}

// Defined here, where Report is a complete type, which an owning pointer such as mRelatorio may
// need in order to delete it.
frmLivro2::~frmLivro2() = default;

// Only the wording for an invalid interval and the focus rule are set; every other rule keeps the
// default of Regras.
PeriodoDatas::Regras frmLivro2::regras() const
{
    PeriodoDatas::Regras r;
    r.intervaloInvalido = QStringLiteral("Intervalo de data inválido!");
    r.focoNaCaixa = true;
    return r;
}

// An unknown name is still recorded, and the earlier report stays in place. Printing is stopped
// all the same, since MontaSQL has no statement for that name and preparaConsulta returns false.
void frmLivro2::setLivro(const QString &sNome)
{
    mLivro = sNome;
    const QString layout = layoutDoLivro(sNome, mOpcao);
    if (layout.isEmpty())
        return;
    // Each call starts from a new Report, so neither rows nor settings of the former book carry
    // over; the former one is released by the assignment.
    auto relatorio = std::make_unique<Report>();
    relatorio->load(layout);
    mRelatorio = std::move(relatorio);
}

// The option must be stored first, because setLivro picks the layout from mOpcao. A click also
// makes the transfusion book the current one, whichever was set before.
void frmLivro2::optLivro_Click(int index)
{
    mOpcao = index;
    setLivro(QStringLiteral("Transfusão"));
}

bool frmLivro2::preparaConsulta(const QDate &de, const QDate &ate, Consulta &consulta)
{
    consulta = MontaSQL(mLivro, mOpcao, de, ate);
    // An empty statement means an unknown book, and a null report means no layout was ever set.
    // Both are refused here because imprimeLinhas dereferences mRelatorio without a test.
    return !consulta.sql.isEmpty() && mRelatorio;
}

// Relies on preparaConsulta having returned true. The same Report is reused when a book is printed
// again, with its data source replaced and prepared anew each time.
void frmLivro2::imprimeLinhas(const RecordsetPtr &linhas, bool imprimir)
{
    mRelatorio->setDataSource(linhas, cabecalhoSimples());
    mRelatorio->prepare();
    SaidaRelatorio::emite(*mRelatorio, imprimir, this, windowTitle());
}

// Has one branch per book, and each picks the date that places a row in the period. The release
// book goes by the first check: a component checked on 30 April and again on 2 May belongs to
// April. The discard book groups by its first 11 columns and gathers the component abbreviations
// in the twelfth, so components of one donation discarded on the same date, for the same reason
// and by the same employee share a row.
Consulta frmLivro2::MontaSQL(const QString &livro, int opcao, const QDate &de, const QDate &ate)
{
    Consulta c;
    // Each call returns the condition's text and also appends its values to c.parametros, so it
    // must be called exactly once for every place the text is used. The books made of a union call
    // it once per half and bind the same period twice.
    auto filtro = [&](const QString &coluna) { return PeriodoDatas::filtro(coluna, de, ate, c.parametros); };
    // The books are registers: a join that only fetches a name is a LEFT
    // JOIN, so a row with an empty reference is listed with an empty name; a
    // join that says what a row of the book is stays INNER.
    if (livro == u"Coleta"_s) {
        // Donations without a collection are kept by the outer join, so refused donors appear too.
        // NR_DOACAO tells which rows count: it is 0 when the screening ended in 'Não', when there
        // was an incident or when there is no bag label, and 1 otherwise. A donation with no
        // collection has a NULL label and so gives 0. An adverse reaction is added after the
        // incident, as "incident / reaction".
        c.sql = u"SELECT DOACAO.DATA, DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO, COLETA.ETIQUETA_BOLSA, DOADOR.NOME, "
                u"DOADOR.SEXO, DOADOR.NASCIMENTO, DOACAO.CATEGORIA, DOACAO.HEMATOCRITO, DOACAO.PULSO, "
                u"DOACAO.PRESSAO_ARTERIAL, DOACAO.TEMPERATURA, RECEPTOR.NOME, CASE WHEN COLETA.REACAO_ADVERSA>0 THEN "
                u"INTERCORRENCIA.DESCRICAO || ' / ' || REACAO_ADVERSA.DESCRICAO ELSE INTERCORRENCIA.DESCRICAO  END AS "
                u"INTERCORRENCIA, COLETA.SEGMENTO_BOLSA, FCOPUNCAO.NOME AS RESPONSAVEL_PUNCAO, FCORETIRADA.NOME AS "
                u"RESPONSAVEL_RETIRADA, CASE WHEN (DOACAO.CONCLUSAO_TRIAGEM='Não' OR COLETA.INTERCORRENCIA>0 OR "
                u"COLETA.ETIQUETA_BOLSA IS NULL) THEN 0 ELSE 1 END AS NR_DOACAO "
                u"FROM DOACAO LEFT JOIN CAUSA_REJEICAO ON CAUSA_REJEICAO.CODIGO=DOACAO.CAUSA_REJEICAO "
                u"INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
                u"LEFT JOIN RECEPTOR ON RECEPTOR.CODIGO=DOACAO.RECEPTOR "
                u"LEFT JOIN (COLETA LEFT JOIN INTERCORRENCIA ON COLETA.INTERCORRENCIA=INTERCORRENCIA.CODIGO "
                u"LEFT JOIN REACAO_ADVERSA ON COLETA.REACAO_ADVERSA=REACAO_ADVERSA.CODIGO) ON COLETA.DOACAO=DOACAO.CODIGO "
                u"LEFT JOIN FUNCIONARIO FCOPUNCAO ON FCOPUNCAO.CODIGO=COLETA.FUNCIONARIO_PUNCAO "
                u"LEFT JOIN FUNCIONARIO FCORETIRADA ON FCORETIRADA.CODIGO=COLETA.FUNCIONARIO_RETIRADA WHERE "_s
                + filtro(u"DOACAO.DATA"_s) + u" ORDER BY DOACAO.NUMERO"_s;
    } else if (livro == u"Processamento"_s) {
        // The period applies to the processing date while the rows are sorted by donation date, so
        // a donation made before the period is listed if it was processed within it. The employee
        // table is joined three times under different aliases, for puncture, withdrawal and
        // processing.
        c.sql = u"SELECT DOACAO.DATA, DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO, COLETA.ETIQUETA_BOLSA, DOADOR.INICIAIS, "
                u"COLETA.HORA_INICIO, COLETA.HORA_TERMINO, RESPUNCAO.NOME AS RESPUNCAO, RESRETIRADA.NOME AS "
                u"RESRETIRASA, COLETA.HOMOGENEIZADOR, COLETA.SEGMENTO_BOLSA AS SEGMENTO, BOLSA.TIPO, "
                u"BOLSA.FABRICANTE_NOME, BOLSA.FABRICANTE_LOTE, BOLSA.VENCIMENTO, PROCESSAMENTO.DATA AS DATAPRO, "
                u"PROCESSAMENTO.HORA, PROCESSAMENTO.HORA_FINAL, RESPRO.NOME AS RESPRO, "
                u"PROCESSAMENTO.SANGUE_TOTAL_PESO, PROCESSAMENTO.SANGUE_TOTAL_UDS, PROCESSAMENTO.HEMACIAS_PESO, "
                u"PROCESSAMENTO.PLASMA_TIPO, PROCESSAMENTO.PLASMA_PESO_PRE, PROCESSAMENTO.PLASMA_PESO_POS, "
                u"PROCESSAMENTO.PLAQUETAS_PESO, PROCESSAMENTO.CRIOPRECIPITADO_PESO, OCORRENCIA.DESCRICAO AS "
                u"OCORRENCIAS_OBSERVACOES "
                // Flat joins from the processing date: nested outer joins made the
                // engine read every collection.
                u"FROM PROCESSAMENTO INNER JOIN DOACAO ON PROCESSAMENTO.DOACAO=DOACAO.CODIGO "
                u"INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
                u"INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
                u"LEFT JOIN FUNCIONARIO RESPUNCAO ON RESPUNCAO.CODIGO=COLETA.FUNCIONARIO_PUNCAO "
                u"LEFT JOIN FUNCIONARIO RESRETIRADA ON RESRETIRADA.CODIGO=COLETA.FUNCIONARIO_RETIRADA "
                u"LEFT JOIN BOLSA ON BOLSA.CODIGO=COLETA.BOLSA "
                u"LEFT JOIN FUNCIONARIO RESPRO ON RESPRO.CODIGO=PROCESSAMENTO.RESPONSAVEL_PROCESSAMENTO "
                u"LEFT JOIN OCORRENCIA ON OCORRENCIA.CODIGO=PROCESSAMENTO.OCORRENCIA WHERE "_s
                + filtro(u"PROCESSAMENTO.DATA"_s) + u" ORDER BY DOACAO.DATA, COLETA.ETIQUETA_BOLSA"_s;
    } else if (livro == u"Liberacao"_s) {
        // Both checks set the book's scope: a component checked once is not released.
        c.sql = u"SELECT BOLSA_ESTOQUE.DATA_CONFERENCIA1, COMPONENTE_SANGUINEO.DESCRICAO AS HEMOCOMPONENTE, "
                u"COLETA.ETIQUETA_BOLSA, TIPO_SANGUINEO.GRUPO, TIPO_SANGUINEO.FATOR_RH, COLETA.SEGMENTO_BOLSA AS "
                u"SEGMENTO, BOLSA_ESTOQUE.CODIGO AS CODCOMPONENTE, BOLSA_ESTOQUE.DATA_CONFERENCIA2, "
                u"FUNCIONARIO1.NOME AS FUNCCONF1, FUNCIONARIO2.NOME AS FUNCCONF2 "
                u"FROM BOLSA_ESTOQUE INNER JOIN FUNCIONARIO FUNCIONARIO1 ON FUNCIONARIO1.CODIGO=BOLSA_ESTOQUE.CONFERENCIA1 "
                u"INNER JOIN FUNCIONARIO FUNCIONARIO2 ON FUNCIONARIO2.CODIGO=BOLSA_ESTOQUE.CONFERENCIA2 "
                u"INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
                u"INNER JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
                u"INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
                u"LEFT JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO "
                // A check is the one its checker made: a date without him
                // (employee 0 is nobody) is no check.
                u"LEFT JOIN BOLSA ON BOLSA.CODIGO=COLETA.BOLSA WHERE BOLSA_ESTOQUE.CONFERENCIA1 > 0 AND "
                u"BOLSA_ESTOQUE.CONFERENCIA2 > 0 AND "_s
                + filtro(u"BOLSA_ESTOQUE.DATA_CONFERENCIA1"_s) + u" ORDER BY 1,2,3"_s;
    } else if (livro == u"Inutilizado"_s) {
        // The discard reason sets the book's scope; the employee only names.
        c.sql = u"SELECT BOLSA_MOVIMENTO.DATA, DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO, DOADOR.INICIAIS, "
                u"TIPO_SANGUINEO.GRUPO, TIPO_SANGUINEO.FATOR_RH, COLETA.ETIQUETA_BOLSA, COLETA.SEGMENTO_BOLSA AS "
                u"SEGMENTO, BOLSA.TIPO, MOTIVO_INUTILIZACAO.DESCRICAO, FUNCIONARIO.NOME AS RESPONSAVEL, "
                u"LIST(COMPONENTE_SANGUINEO.SIGLA) "
                u"FROM BOLSA_MOVIMENTO LEFT JOIN FUNCIONARIO ON FUNCIONARIO.CODIGO=BOLSA_MOVIMENTO.FUNCIONARIO "
                u"INNER JOIN MOTIVO_INUTILIZACAO ON MOTIVO_INUTILIZACAO.CODIGO=BOLSA_MOVIMENTO.MOTIVO_INUTILIZACAO "
                u"INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO "
                u"INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE "
                u"INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
                u"INNER JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
                u"INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
                u"INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
                u"LEFT JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO "
                u"LEFT JOIN BOLSA ON BOLSA.CODIGO=COLETA.BOLSA WHERE "_s
                + filtro(u"BOLSA_MOVIMENTO.DATA"_s) + u" GROUP BY 1,2,3,4,5,6,7,8,9,10,11"_s;
    } else if (livro == u"Destino de Componente"_s) {
        // A component without a movement has no movement date or document:
        // NULL keeps the columns a date and a number.
        const QString colunas =
            u"COMPONENTE_SANGUINEO.DESCRICAO, BOLSA_MOVIMENTO.DATA AS DATA_DESTINO, "
            u"case when (BOLSA_MOVIMENTO.DATA IS NULL) OR (NOT BOLSA_MOVIMENTO.MOTIVO_INUTILIZACAO IS NULL) then NULL "
            u"else BOLSA_MOVIMENTO.CODIGO end  AS DOCUMENTO, case when DESTINO.CODIGO IS NULL then 'Liberado para uso' "
            u"ELSE CASE WHEN BOLSA_MOVIMENTO.RESERVA=0 THEN DESTINO.DESCRICAO ELSE 'Reserva' END end AS DESTINO, "
            u"case when BOLSA_MOVIMENTO.RECEPTOR IS NULL then case when BOLSA_MOVIMENTO.AGENCIA IS NULL then '' ELSE "_s
            + NomeDaUnidade::daAgencia(u"AGENCIA"_s)
            + u" end || case when BOLSA_MOVIMENTO.INDUSTRIA_RECEPTORA IS NULL then '' ELSE "
            u"INDUSTRIA_RECEPTORA.NOME end || case when BOLSA_MOVIMENTO.MOTIVO_INUTILIZACAO IS NULL then '' ELSE "
            u"MOTIVO_INUTILIZACAO.DESCRICAO end ELSE RECEPTOR.NOME end AS RECEPTOR "_s;
        // Flat joins: a parenthesised outer join made the engine read every movement.
        auto movimento = [](const char *juncao) {
            // The join word is used for both the movement and its destination, since a destination
            // exists only through a movement. With LEFT JOIN a component that never moved stays in
            // the book as 'Liberado para uso'; with INNER JOIN it is dropped, so that text cannot
            // appear in that half. The remaining joins only fetch names and are always outer.
            return QString::fromLatin1(juncao)
                   + u" BOLSA_MOVIMENTO ON BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO "_s
                   + QString::fromLatin1(juncao)
                   + u" DESTINO ON BOLSA_MOVIMENTO.DESTINO = DESTINO.CODIGO "
                     u"LEFT JOIN AGENCIA ON BOLSA_MOVIMENTO.AGENCIA = AGENCIA.CODIGO "
                     u"LEFT JOIN INDUSTRIA_RECEPTORA ON BOLSA_MOVIMENTO.INDUSTRIA_RECEPTORA = INDUSTRIA_RECEPTORA.CODIGO "
                     u"LEFT JOIN MOTIVO_INUTILIZACAO ON BOLSA_MOVIMENTO.MOTIVO_INUTILIZACAO = MOTIVO_INUTILIZACAO.CODIGO "
                     u"LEFT JOIN RECEPTOR ON RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR "_s;
        };
        // This text must come before that of movimento, which joins on the link table introduced
        // here. The link is outer, leaving it to the movement's join to decide whether a component
        // without one is kept.
        const QString componente =
            u"INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
            u"LEFT JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE=BOLSA_ESTOQUE.CODIGO "_s;
        // The first half lists components of the unit's own processing, the second those of bags
        // from EMPRESTIMO. Both use the same colunas, which keeps the halves of the union alike,
        // and rows equal in all seven columns are merged. The sort is by position: entry date,
        // destination date, document. RECEPTOR shows the recipient's name if there is one,
        // otherwise the agency, industry and discard reason joined together; a discard has no
        // document number.
        c.sql = u"SELECT PROCESSAMENTO.DATA, COLETA.ETIQUETA_BOLSA, "_s + colunas
                + u"FROM PROCESSAMENTO INNER JOIN COLETA ON COLETA.DOACAO=PROCESSAMENTO.DOACAO "
                  u"INNER JOIN BOLSA_ESTOQUE ON PROCESSAMENTO.DOACAO=BOLSA_ESTOQUE.DOACAO "_s
                + componente + movimento("LEFT JOIN") + u"WHERE "_s + filtro(u"PROCESSAMENTO.DATA"_s)
                + u" UNION SELECT EMPRESTIMO.DATA, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA,"_s + colunas
                + u"FROM EMPRESTIMO INNER JOIN BOLSA_EMPRESTIMO ON EMPRESTIMO.CODIGO=BOLSA_EMPRESTIMO.EMPRESTIMO "
                  u"INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.BOLSA_EMPRESTIMO=BOLSA_EMPRESTIMO.CODIGO "_s
                + componente + movimento("INNER JOIN") + u"WHERE "_s + filtro(u"EMPRESTIMO.DATA"_s)
                + u" ORDER BY 1, 4, 5"_s;
    } else if (livro == u"Transfusão"_s) {
        // Option 3 gives (AGENCIA.CODIGO=3) and option 1 gives (AGENCIA.CODIGO=1 OR
        // AGENCIA.CODIGO>5). The parentheses keep the OR from escaping the join condition. The
        // number is written into the text rather than bound, so it takes no place in c.parametros;
        // being an int, it can only add digits and a sign.
        const QString agencia = u"INNER JOIN AGENCIA ON BOLSA_MOVIMENTO.AGENCIA = AGENCIA.CODIGO AND (AGENCIA.CODIGO="_s
                                + QString::number(opcao) + (opcao == 1 ? u" OR AGENCIA.CODIGO>5) "_s : u") "_s);
        // t is the alias of an antibody join. The superscript wins over the subscript, and either
        // goes in parentheses: name "Anti", type "Le" and superscript "a" give "Anti Le(a)", and
        // with neither mark "Anti Le". Where the join finds no antibody the whole text is NULL,
        // because concatenating NULL gives NULL.
        auto anticorpo = [](const QString &t, const QString &alias) {
            return t + u".NOME || ' ' || "_s + t + u".TIPO || CASE WHEN "_s + t + u".SOBRESCRITO IS NULL THEN CASE "
                   u"WHEN "_s + t + u".SUBSCRITO IS NULL THEN '' ELSE  '(' || "_s + t + u".SUBSCRITO || ')' END ELSE "
                   u"'(' || "_s + t + u".SOBRESCRITO || ')' END  AS "_s + alias;
        };
        // Builds everything up to the WHERE for one half of the union. doador must supply the same
        // six columns in the same order for both halves: donor record, initials, label, group, Rh
        // factor and screen result. origem must join the tables those columns name and end with a
        // space, since more joins follow it directly.
        auto inicio = [&](const QString &doador, const QString &origem) {
            return u"SELECT BOLSA_MOVIMENTO.DATA_TERMINO, BOLSA_MOVIMENTO.HORA_TERMINO, BOLSA_MOVIMENTO.DATA, "
                   u"RECEPTOR.NOME, RECEPTOR.NASCIMENTO, "_s
                   + NomeDaUnidade::daAgencia(u"AGENCIA"_s)
                   + u", BOLSA_MOVIMENTO.PRONTUARIO, MEDICO.NOME, "
                     u"BOLSA_MOVIMENTO.AP_QUA_ENF, CONVENIO.DESCRICAO, TS_RECEPTOR.GRUPO, TS_RECEPTOR.FATOR_RH, "
                   u"BOLSA_MOVIMENTO.PAI, "_s
                   + anticorpo(u"ANTICORPOS1"_s, u"ANTIC1"_s) + u", "_s + anticorpo(u"ANTICORPOS2"_s, u"ANTIC2"_s)
                   + u", BOLSA_MOVIMENTO.COOMBS_DIRETA, BOLSA_MOVIMENTO.AUTO_ANTICORPO, "
                     u"BOLSA_MOVIMENTO_BOLSA_ESTOQUE.PROVA_CRUZADA, COMPONENTE_SANGUINEO.DESCRICAO, "
                     u"BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BENEFICIAMENTO, BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL, "_s
                   + doador
                   + u", BOLSA_MOVIMENTO_BOLSA_ESTOQUE.VOLUME_FINAL, FUNCIONARIO.NOME FROM BOLSA_MOVIMENTO "_s + agencia
                   + u"INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON "
                     u"BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO "
                     u"INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE "
                     u"INNER JOIN COMPONENTE_SANGUINEO ON "
                     u"COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "_s
                   + origem
                   + u"LEFT JOIN FUNCIONARIO ON FUNCIONARIO.CODIGO=BOLSA_MOVIMENTO.RESPONSAVEL "
                     u"LEFT JOIN MEDICO ON MEDICO.CODIGO=BOLSA_MOVIMENTO.MEDICO "
                     u"LEFT JOIN CONVENIO ON CONVENIO.CODIGO=BOLSA_MOVIMENTO.CONVENIO "
                     u"LEFT JOIN ANTICORPOS ANTICORPOS1 ON ANTICORPOS1.CODIGO=BOLSA_MOVIMENTO.ANTICORPOS "
                     u"LEFT JOIN ANTICORPOS ANTICORPOS2 ON ANTICORPOS2.CODIGO=BOLSA_MOVIMENTO.ANTICORPOS2 "
                     // A row of this book is a bag given to a recipient: the
                     // recipient sets the book's scope and keeps discards,
                     // cessions and returns out.
                     u"INNER JOIN RECEPTOR ON RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR "
                     u"LEFT JOIN TIPO_SANGUINEO TS_RECEPTOR ON TS_RECEPTOR.CODIGO=RECEPTOR.TIPO_SANGUINEO "_s;
        };
        // Keeps bags actually given: no reservations, and a returned bag only when its
        // TIPO_DEVOLUCAO is below 0, so -1 stays and 0 goes. It is called for each half rather
        // than stored once, because every call also binds the period its own text needs.
        auto condicao = [&] {
            return u"WHERE BOLSA_MOVIMENTO.RESERVA=0 AND (BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_DEVOLUCAO IS NULL OR "
                   u"(NOT BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_DEVOLUCAO IS NULL AND "
                   u"BOLSA_MOVIMENTO_BOLSA_ESTOQUE.TIPO_DEVOLUCAO<0)) AND "_s
                   + filtro(u"BOLSA_MOVIMENTO.DATA"_s);
        };
        // The inner joins in origem split the bags: the first half takes those from the unit's own
        // donations, the second those tied to BOLSA_EMPRESTIMO. The final sort goes by position,
        // where 1 and 2 are the end date and time, 4 the recipient and 6 the agency name, so a
        // column inserted among the first six changes the order. Option 1 spans several agencies
        // and sorts by date first; the others put the agency first.
        c.sql = inicio(RegistroDoador::sql() + u" AS CDOADOR, DOADOR.INICIAIS, "
                       // The antibody screen as the bag label reads it: the
                       // result stored, a test not done where the serology was
                       // typed without one, else nothing (never one made up).
                       u"COLETA.ETIQUETA_BOLSA, TS_DOADOR.GRUPO, TS_DOADOR.FATOR_RH, COALESCE("_s
                       + ResultadoLido::sqlPai() + u", '') AS RESULTADO"_s,
                       u"INNER JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
                       u"INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
                       u"INNER JOIN COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO "
                       u"LEFT JOIN TIPO_SANGUINEO TS_DOADOR ON TS_DOADOR.CODIGO=DOACAO.TIPO_SANGUINEO "_s)
                + condicao() + u" UNION "_s
                // A bag received from another service comes with no screen
                // the program recorded: none is printed.
                + inicio(u"'' AS CDOADOR, BOLSA_EMPRESTIMO.INICIAIS, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA, "
                         u"TS_EMPRESTIMO.GRUPO, TS_EMPRESTIMO.FATOR_RH, '' AS RESULTADO"_s,
                         u"INNER JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
                         u"LEFT JOIN TIPO_SANGUINEO TS_EMPRESTIMO ON TS_EMPRESTIMO.CODIGO=BOLSA_EMPRESTIMO.TIPO_SANGUINEO "_s)
                + condicao() + (opcao == 1 ? u" ORDER BY 1,6,2,4"_s : u" ORDER BY 6,1,2,4"_s);
    }
    // A name that matches no branch arrives here with an empty statement and no values, which
    // preparaConsulta reports as nothing to run.
    return c;
}

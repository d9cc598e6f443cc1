/*
 * Turns a menu item's name into one of five donor listings: a report layout, a window title and a
 * statement over a period of donation dates. setModulo must come first, since it loads the report
 * that the other steps need. preparaConsulta then asks for what the ranking still lacks and has
 * MontaSQL build the statement with its values; imprimeLinhas binds the rows to the loaded report
 * and sends it out. The module name is the key throughout, so a new listing needs both a table
 * entry and a branch in MontaSQL.
 */
#include "reports/frmLisIntDatas.h"

#include "controls/RegistroDoador.h"
#include "platform/report/Report.h"
#include "platform/report/ReportLayout.h"
#include "session/Conexao.h"
#include "session/NomeDaUnidade.h"
#include "session/RunState.h"

#include <QInputDialog>

namespace {

using namespace Qt::StringLiterals;

struct Listagem
{
    QString modulo, legenda, layout;
};

const QList<Listagem> &listagens()
{
    static const QList<Listagem> lista = {
        {u"mnuFerLisReaAdversas"_s, u"Listagem de Reações adversas"_s, u"crpReaAdversas"_s},
        {u"mnuFerLisCarPendentes"_s, u"Listagem de Carteiras a Enviar"_s, u"crpCarteiraPendente"_s},
        {u"mnuFerLisFreDoacoes"_s, u"Listagem de Frequência de Doações"_s, u"crpFreDoadores"_s},
        {u"mnuFerLisRanDoadores"_s, u"Listagem de Classificação de Doadores"_s, u"crpListagem"_s},
        {u"mnuFerLisAutoexclusao"_s, u"Listagem de Autoexclusão"_s, u"crpAutoexclusao"_s},
    };
    return lista;
}

// Null for an unlisted name, which setModulo takes as nothing to load. The pointer stays valid
// because it points into the static list, which is never changed.
const Listagem *buscaListagem(const QString &modulo)
{
    for (const Listagem &l : listagens())
        if (l.modulo == modulo)
            return &l;
    return nullptr;
}

// One function shared by all windows of this class, so a replacement from setPergunta holds until
// the next one. resposta goes in as the proposed text and comes back as the typed one; after a
// cancel Qt returns an empty string, so only the result tells whether it counts.
frmLisIntDatas::Pergunta &pergunta()
{
    static frmLisIntDatas::Pergunta p = [](const QString &titulo, const QString &prompt, QString &resposta) {
        bool ok = false;
        resposta = QInputDialog::getText(nullptr, titulo, prompt, QLineEdit::Normal, resposta, &ok);
        return ok;
    };
    return p;
}

} // namespace

frmLisIntDatas::frmLisIntDatas(QWidget *parent) : frmPeriodo(parent)
{
    setObjectName(QStringLiteral("frmLisIntDatas"));
}

frmLisIntDatas::~frmLisIntDatas() = default;

void frmLisIntDatas::setPergunta(Pergunta p)
{
    pergunta() = std::move(p);
}

void frmLisIntDatas::setModulo(const QString &sModulo)
{
    mModulo = sModulo;
    setChavePermissao(sModulo);
    const Listagem *l = buscaListagem(sModulo);
    // An unknown name keeps the module and permission key just set, but in a new window mRelatorio
    // stays null and preparaConsulta refuses.
    if (!l)
        return;
    setWindowTitle(l->legenda);
    mRelatorio = std::make_unique<Report>();
    mRelatorio->load(l->layout);
    // The ranking borrows a general layout, so its headings are written here. Coluna0 to Coluna2
    // follow the statement's columns: registration, name, count.
    if (sModulo == u"mnuFerLisRanDoadores"_s) {
        mRelatorio->setTextObject(u"Coluna0"_s, u"Registro"_s);
        mRelatorio->setTextObject(u"Coluna2"_s, u"Nº de Doações"_s);
        mRelatorio->setTextObject(u"Coluna1"_s, u"Nome do Doador"_s);
        mRelatorio->setObjectWidth(u"Coluna1"_s, 4000);
        mRelatorio->setObjectWidth(u"Coluna2"_s, 1000);
        // The data fields take their widths from the headings, so values stay aligned with their
        // titles when a number above changes.
        mRelatorio->setObjectWidth(u"dados1"_s, mRelatorio->objectWidth(u"Coluna1"_s));
        mRelatorio->setObjectWidth(u"dados2"_s, mRelatorio->objectWidth(u"Coluna2"_s));
    }
}

bool frmLisIntDatas::preparaConsulta(const QDate &de, const QDate &ate, Consulta &consulta)
{
    if (!mRelatorio)
        return false;
    int quantidade = 20;
    if (mModulo == u"mnuFerLisRanDoadores"_s) {
        QString resposta = u"20"_s;
        if (!pergunta()(u"Classificação de Doadores"_s, u"Digite a Quantidade de Doadores a ser listada"_s, resposta))
            return false;
        bool ok = false;
        quantidade = resposta.trimmed().toInt(&ok);
        // Text such as "abc" makes toInt fail, so ok is tested along with the range: "0" and
        // "40000" are refused, " 50 " passes after trimming.
        if (!ok || quantidade < 1 || quantidade > 32767) {
            mensagem(u"Quantidade de doadores inválida! Digite um número inteiro de 1 a 32767."_s);
            return false;
        }
    }
    consulta = MontaSQL(mModulo, de, ate, gUnidade, quantidade);
    return !consulta.sql.isEmpty();
}

void frmLisIntDatas::imprimeLinhas(const RecordsetPtr &linhas, bool imprimir)
{
    mRelatorio->setDataSource(1, linhas);
    // The heading names the unit, where the layout has one of its own.
    if (!mRelatorio->layout().table2.isEmpty() && gConexao && gConexao->Ativa())
        mRelatorio->setDataSource(2, NomeDaUnidade::cabecalho(*gConexao->Ativa(), gUnidade));
    mRelatorio->prepare();
    mRelatorio->setComment(PeriodoDatas::comentario(mskDataInicial, mskDataFinal));
    mRelatorio->setAuthor(gUsuarioNome);
    mRelatorio->setTitle(windowTitle());
    SaidaRelatorio::emite(*mRelatorio, imprimir, this, windowTitle());
}

// The branches write columns and joins into corpo without a WHERE, because the heading's join may
// still follow; the period, extra, grupo and ordem are then added in that order. Markers are
// positional, so p must be filled in the order in which they appear in the text.
Consulta frmLisIntDatas::MontaSQL(const QString &modulo, const QDate &de, const QDate &ate, int unidade,
                                  int quantidade)
{
    Consulta c;
    QVariantList &p = c.parametros;
    QString corpo, extra, grupo, ordem;
    bool cabecalho = true;
    if (modulo == u"mnuFerLisReaAdversas"_s) {
        corpo = u"doacao.data, coleta.hora_inicio, doador.nome, case when doador.fone_comercial is null then '' else "
                u"doador.fone_comercial end as fone_comercial, case when doador.fone_residencial is null then '' else "
                u"doador.fone_residencial end as fone_residencial, case when doador.fone_celular is null then '' else "
                u"doador.fone_celular end as fone_celular, REACAO_ADVERSA.DESCRICAO AS INTERCORRENCIA "
                u"FROM doacao INNER JOIN doador ON doador.codigo=doacao.doador INNER JOIN (COLETA INNER JOIN "
                u"REACAO_ADVERSA ON COLETA.REACAO_ADVERSA=REACAO_ADVERSA.CODIGO AND COLETA.REACAO_ADVERSA>0) "
                u"ON coleta.doacao=doacao.codigo"_s;
    } else if (modulo == u"mnuFerLisCarPendentes"_s) {
        // The outer join keeps donations with no 'Impressão' entry in their history, with a null
        // date; one with two such entries comes out twice.
        corpo = u"doacao.data, doacao.numero, doador.nome, historico_doacao.data "
                u"FROM (doacao INNER JOIN doador ON doador.codigo=doacao.doador) LEFT JOIN (historico_doacao INNER "
                u"JOIN historico ON historico.codigo=historico_doacao.historico AND historico.descricao LIKE "
                u"'Impressão%') ON historico_doacao.doacao=doacao.codigo"_s;
        extra = u" doacao.enviar_carteira='Sim' "_s;
    } else if (modulo == u"mnuFerLisFreDoacoes"_s) {
        corpo = u"doador.nome, doador.codigo_nr, doador.codigo_ano, LIST(' ' || CAST(DOACAO.NUMERO  AS CHAR(10))  || "
                u"'(' || EXTRACT(DAY FROM doacao.data) || '/' || EXTRACT(MONTH FROM doacao.data) || '/' || "
                u"EXTRACT(YEAR FROM doacao.data) || ')') FROM doacao INNER JOIN doador ON doador.codigo=doacao.doador "_s;
        // Seven heading columns and three donor columns make ten; the eleventh is the LIST
        // aggregate. Adding or removing a heading column below means changing these numbers.
        grupo = u" GROUP BY 1,2,3,4,5,6,7,8,9,10"_s;
    } else if (modulo == u"mnuFerLisRanDoadores"_s) {
        // Counted per donor: namesakes are two lines, told apart by their
        // registrations and always in the same order.
        cabecalho = false;
        corpo = RegistroDoador::sql()
                + u" AS CODIGO, DOADOR.NOME, COUNT(*) AS DOACOES FROM DOACAO INNER JOIN DOADOR ON "
                  u"DOADOR.CODIGO=DOACAO.DOADOR "_s;
        extra = u" DOACAO.FASE LIKE 'Encerrada' AND DOACAO.CAUSA_REJEICAO<=0 "_s;
        grupo = u" GROUP BY DOADOR.CODIGO, DOADOR.NOME, DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO"_s;
        ordem = u" ORDER BY 3 DESC, 2 ASC, DOADOR.CODIGO"_s;
        // The marker after FIRST is the first in the text, so the quantity must be the first
        // value, ahead of the dates.
        c.sql = u"SELECT FIRST ? SKIP 0 "_s + corpo;
        p << quantidade;
    } else if (modulo == u"mnuFerLisAutoexclusao"_s) {
        cabecalho = false;
        corpo = u"doacao.auto_exclusao, doacao.data, doador.nome, doador.codigo_nr, doador.codigo_ano, "
                u"coleta.etiqueta_bolsa FROM doacao INNER JOIN doador ON doador.codigo=doacao.doador "
                u"LEFT JOIN coleta ON coleta.doacao=doacao.codigo "_s;
        ordem = u" ORDER BY 1 DESC, 2 ASC , 3 ASC"_s;
        c.sql = u"SELECT "_s + corpo;
    } else {
        return {};
    }
    if (cabecalho) {
        // Joined on the unit's number alone, not on the donation: the unit's data repeats on each
        // line, and the outer join keeps the lines when it has no configuration row.
        c.sql = u"SELECT CONFIGURACAO.NOME_FANTASIA, CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.ENDERECO, "
                u"CIDCONF.NOME || COALESCE(' - ' || ESTCONF.SIGLA, '') AS CID_CONF, CONFIGURACAO.CEP, CONFIGURACAO.TELEFONE, "
                u"CONFIGURACAO.SLOGAN, "_s
                + corpo
                + u" LEFT JOIN ( CONFIGURACAO INNER JOIN ( CIDADE CIDCONF LEFT JOIN ESTADO ESTCONF ON "
                  u"ESTCONF.CODIGO=CIDCONF.ESTADO ) ON CIDCONF.CODIGO=CONFIGURACAO.CIDADE) ON CONFIGURACAO.SISTEMA=?"_s;
        p << unidade;
    }
    c.sql += u" WHERE "_s + PeriodoDatas::filtro(u"DOACAO.DATA"_s, de, ate, p) + u" "_s;
    if (!extra.isEmpty())
        c.sql += u" AND "_s + extra;
    c.sql += grupo + ordem;
    return c;
}

#include "donation/LaudoDoador.h"

#include "controls/RegistroDoador.h"
#include "controls/ReportOutput.h"
#include "controls/wForm.h"
#include "donation/DocumentosDoador.h"
#include "donation/LiberaCarteira.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FileFetch.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "session/TextoGuardado.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QWidget>

namespace LaudoDoador {

namespace {

const QString Formato = QStringLiteral("dd/MM/yyyy");

QString textoData(const QVariant &v)
{
    return v.isNull() ? QString() : v.toDate().toString(Formato);
}

const QString &NaoRealizado = ResultadoLido::TextoNaoRealizado;

/** A marked exam's text that rejects without being "POS" or "INC" (an odd
 *  text, a look-alike letter, an invisible character): the judgement, and
 *  the text as stored, every such character written out. */
QString rejeitaDigitado(const QString &resultado, const QString &palavra)
{
    return palavra + QStringLiteral(" (resultado digitado: ") + TextoGuardado::escrito(TextoGuardado::aparado(resultado))
           + QLatin1Char(')');
}

/** The word of a result that says what was found (an exam that does not
 *  reject donations, the weak D): never a negative for a result that is not
 *  one; one gender for every word. */
QString palavraSimples(const QString &resultado)
{
    const QString r = TextoGuardado::aparado(resultado).toUpper();
    if (r == QLatin1String("NR."))
        return NaoRealizado;
    if (r == QLatin1String("POS"))
        return QStringLiteral("POSITIVO");
    if (r == QLatin1String("NEG") || r == QLatin1String("NOR"))
        return QStringLiteral("NEGATIVO");
    if (r == QLatin1String("INC"))
        return QStringLiteral("INCONCLUSIVO");
    return TextoGuardado::escrito(TextoGuardado::aparado(resultado));
}

/** The words after a general exam's legend (two blanks stand before them):
 *  a test not done is never called negative; of a marked exam, what the
 *  database judged. */
QString palavraGeral(const QString &resultado, ResultadoLido::Juizo juizo)
{
    const QString r = TextoGuardado::aparado(resultado).toUpper();
    if (r.isEmpty())
        return QString();   // nobody typed the serology
    switch (juizo) {
    case ResultadoLido::Aceito:
        return QStringLiteral(" NÃO REAGENTE");
    case ResultadoLido::NaoRealizado:
        return QLatin1Char(' ') + NaoRealizado;
    case ResultadoLido::Rejeita:
        if (r == QLatin1String("INC"))
            return QStringLiteral(" INCONCLUSIVO");
        if (r == QLatin1String("POS"))
            return QStringLiteral(" REAGENTE");
        return QLatin1Char(' ') + rejeitaDigitado(resultado, QStringLiteral("REAGENTE/INCONCLUSIVO"));
    case ResultadoLido::SemJuizo:
        break;
    }
    if (r == QLatin1String("NEG") || r == QLatin1String("NOR"))
        return QStringLiteral(" NÃO REAGENTE");
    if (r == QLatin1String("NR."))
        return QLatin1Char(' ') + NaoRealizado;
    if (r == QLatin1String("INC"))
        return QStringLiteral(" INCONCLUSIVO");
    if (r == QLatin1String("POS"))
        return QStringLiteral(" REAGENTE");
    return QLatin1Char(' ') + TextoGuardado::escrito(TextoGuardado::aparado(resultado));
}

/** Whether the exam's result reads as a reactivity ("NÃO REAGENTE",
 *  "REAGENTE"): an exam that rejects donations or has a general legend.
 *  Any other says what was found ("NEGATIVO", "POSITIVO"). Either way one
 *  word for each result, wherever the exam is printed. */
bool reatividade(const ExameLaudo &e)
{
    return e.rejeita || !e.legendaGeral.trimmed().isEmpty();
}

/** The exam's word for its result, as reatividade() says. */
QString palavra(const ExameLaudo &e)
{
    if (reatividade(e))
        return palavraGeral(e.resultado, e.juizo).trimmed();
    return e.resultado.isEmpty() ? QString() : palavraSimples(e.resultado);
}

void identidade(DadosForm &d, const Identificacao &id)
{
    d.Add(QStringLiteral("Sexo"), id.sexo);
    d.Add(QStringLiteral("Nome"), id.nome);
    d.Add(QStringLiteral("Registro"), id.registro);
    d.Add(QStringLiteral("Nascimento"), id.nascimento);
    d.Add(QStringLiteral("DataDoacao"), id.dataDoacao);
}

QString hoje()
{
    return QDate::currentDate().toString(Formato);
}

/** The copies and the printer, or PDF file, of the program: the choice of
 *  Arquivo > Configurar Impressora. */
struct Impressao
{
    int copias = 1;
    QPrinter *saida = nullptr;
};

QString copiaLocal(const QString &modelo)
{
    return QDir(AppTemp::folder()).filePath(modelo);
}

/** What printing a document of the donation needs: the frame, the printer
 *  chosen and the donation's data. */
struct Emissao
{
    FrameServices *frame = nullptr;
    Impressao imp;
    Identificacao id;
    QList<ExameLaudo> exames;
};

/** Fetches the model and reads the donation and the fields the model holds
 *  (modelo); false, having said why, when any of them stops the print. */
bool busca(const QString &modelo, int doacao, Emissao *e, QStringList *campos, QWidget *parent)
{
    e->frame = FrameServices::instance();
    if (!e->frame || !e->frame->BaixaArquivo(modelo, gDocumentReport))
        return false;
    bool vazia = false;
    if (!Le(doacao, &e->id, &e->exames, nullptr, &vazia)) {
        // Gone since the command was chosen (another workstation deleted it).
        if (vazia)
            DocumentosDoador::SemDados(parent);
        return false;
    }
    wForm documento;
    documento.setDocumento(copiaLocal(modelo));
    QString erro;
    if (!documento.CamposDoDocumento(campos, &erro)) {
        Mensagens::show(parent, QMessageBox::Warning, parent ? parent->windowTitle() : QString(),
                        QStringLiteral("Ocorreu erro ao abrir o modelo %1!\n").arg(modelo) + erro);
        return false;
    }
    return true;
}

/** Readies the program's printer, only once there is something to print
 *  (documento: the name a file is proposed, where none is chosen yet);
 *  false when the user declined. */
bool saida(const QString &documento, Emissao *e, QWidget *parent)
{
    e->imp.saida = e->frame->impressora();
    return e->imp.saida && preparaSaidaDireta(*e->imp.saida, documento, parent);
}

/** Prints the fetched model filled with dados on the chosen printer; into
 *  the chosen file after what the document's earlier parts wrote there
 *  when acrescenta. */
bool imprime(QWidget *parent, const QString &modelo, const Impressao &imp, const DadosForm &dados, int pagina,
             bool confereNumeros, bool acrescenta = false)
{
    wForm documento(parent);
    documento.setDocumento(copiaLocal(modelo));
    documento.setSaida(imp.saida);
    if (!documento.Arquivo().isEmpty())
        documento.setArquivo(documento.Arquivo(), acrescenta);
    documento.setDados(dados);
    return documento.Imprimir(true, imp.copias, pagina, true, confereNumeros);
}

/** Whether the exam fills a field of its own: it has a report field, and
 *  the template (when known) holds it. */
bool noProprio(const ExameLaudo &e, const QStringList *modelo)
{
    return !e.campo.trimmed().isEmpty() && (!modelo || modelo->contains(e.campo));
}

/** An exam's line in the list of the exams without a field of their own:
 *  its legend (the register's name when it has none) and its result in the
 *  words of the report's own lines. */
QString linhaDaLista(const ExameLaudo &e, bool positivo)
{
    QString nome;
    for (const QString &n : {e.legendaGeral, e.legendaLaudo, e.descricao})
        if (nome.isEmpty())
            nome = n.trimmed();
    // A confirmation is named where the report's own lines name it, marked
    // as pointing to its page.
    QString texto = palavra(e);
    if (positivo && !e.laudoResultado.trimmed().isEmpty())
        texto = reatividade(e) ? e.laudoResultado + QStringLiteral("(*)")
                               : texto + QStringLiteral(" - ") + e.laudoResultado + QStringLiteral("(*)");
    if (e.campo == QLatin1String("PAI") && positivo && !e.outros.trimmed().isEmpty())
        texto += QStringLiteral(" - Anticorpos: ") + e.outros;
    return nome + QStringLiteral(": ") + texto;
}

/** The fields of dados that modelo holds, in dados' order. */
DadosForm soDoModelo(const DadosForm &dados, const QStringList &modelo)
{
    DadosForm d;
    for (int i = 1; i <= dados.Count(); ++i)
        if (modelo.contains(dados.item(i)->Nome()))
            d.Add(dados.item(i)->Nome(), dados.item(i)->Valor());
    return d;
}

/** What every paper names of the unit that issues it. */
void unidade(DadosForm &d, const Unidade &u)
{
    d.Add(QStringLiteral("UNIDADE"), u.nome);
    d.Add(QStringLiteral("UNIDADE_ENDERECO"), u.endereco);
    d.Add(QStringLiteral("UNIDADE_TELEFONE"), u.telefone);
    d.Add(QStringLiteral("UNIDADE_CNPJ"), u.cnpj);
    d.Add(QStringLiteral("RESPONSAVEL"), u.responsavel);
}

/** The unit's register of the program's unit; false after a failed read. */
bool leUnidade(FBDataProvider &dp, Unidade *u)
{
    const RecordsetPtr rs = dp.rsOpen(
        QStringLiteral("SELECT CONFIGURACAO.NOME_FANTASIA, CONFIGURACAO.ENDERECO, CONFIGURACAO.CEP, "
                       "CIDADE.NOME || COALESCE(' - ' || ESTADO.SIGLA, ''), CONFIGURACAO.TELEFONE, CONFIGURACAO.CNPJ, "
                       "MEDICO.NOME, MEDICO.CRM, CRM_UF.SIGLA FROM CONFIGURACAO "
                       "LEFT JOIN CIDADE ON CIDADE.CODIGO=CONFIGURACAO.CIDADE "
                       "LEFT JOIN ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO "
                       "LEFT JOIN MEDICO ON MEDICO.CODIGO=CONFIGURACAO.MEDICO "
                       "LEFT JOIN ESTADO CRM_UF ON CRM_UF.CODIGO=MEDICO.CRM_ESTADO WHERE CONFIGURACAO.SISTEMA=?"),
        QVariantList{int(gUnidade)});
    if (!rs)
        return false;
    *u = {};
    if (rs->Eof())
        return true;
    const auto t = [&rs](int i) { return rs->value(i).toString().trimmed(); };
    u->nome = t(0);
    QStringList endereco;
    for (const QString &parte : {t(1), t(2).isEmpty() ? QString() : QStringLiteral("CEP ") + t(2), t(3)})
        if (!parte.isEmpty())
            endereco << parte;
    u->endereco = endereco.join(QStringLiteral(" - "));
    u->telefone = t(4);
    u->cnpj = t(5);
    u->medico = t(6);
    u->crm = t(7);
    if (!t(6).isEmpty())
        u->responsavel = t(6) + (t(7).isEmpty() ? QString()
                                                : QStringLiteral(" - CRM ") + t(7)
                                                      + (t(8).isEmpty() ? QString() : QLatin1Char('/') + t(8)));
    return true;
}

} // namespace

bool LeUnidade(Unidade *u, DbConnection *db)
{
    FBDataProvider dp;
    dp.setFBConexao(db ? db : ConexaoPrincipal());
    return leUnidade(dp, u);
}

QString SemResponsavel(const Unidade &u)
{
    QStringList gerais;
    if (u.medico.isEmpty())
        gerais << QStringLiteral("Médico(a) Responsável");
    if (u.telefone.isEmpty())
        gerais << QStringLiteral("Telefone");
    if (u.cnpj.isEmpty())
        gerais << QStringLiteral("CNPJ");
    const bool semCrm = !u.medico.isEmpty() && u.crm.isEmpty();
    if (gerais.isEmpty() && !semCrm)
        return {};
    QString texto = QStringLiteral("O laudo de exames não é emitido sem o(a) médico(a) responsável (com o C.R.M.), o "
                                   "telefone e o CNPJ da unidade.");
    if (!gerais.isEmpty())
        texto += QStringLiteral(" Preencha em Parâmetros > Configurações Gerais: %1.").arg(gerais.join(QStringLiteral(", ")));
    if (semCrm)
        texto += QStringLiteral(" Preencha o C.R.M. de %1 em Parâmetros > Transfusão > Médico.").arg(u.medico);
    return texto;
}

bool Le(int doacao, Identificacao *id, QList<ExameLaudo> *exames, DbConnection *db, bool *vazia)
{
    if (vazia)
        *vazia = false;
    FBDataProvider dp;
    dp.setFBConexao(db ? db : ConexaoPrincipal());
    const RecordsetPtr rs = dp.rsOpen(
        QStringLiteral(
            "SELECT DOADOR.SEXO, DOADOR.NOME, DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO, DOADOR.NASCIMENTO, DOACAO.DATA, "
            "DOADOR.ENDERECO, DOADOR.BAIRRO, DOADOR.CEP, CASE CIDADE.CODIGO WHEN 1 THEN ' ' ELSE "
            "COALESCE(CIDADE.NOME, '') || COALESCE(' - ' || ESTADO.SIGLA, '') END, TIPO_SANGUINEO.GRUPO, "
            "TIPO_SANGUINEO.FATOR_RH FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
            "LEFT JOIN CIDADE ON CIDADE.CODIGO=DOADOR.CIDADE LEFT JOIN ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO "
            "LEFT JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO WHERE DOACAO.CODIGO=?"),
        QVariantList{doacao});
    if (!rs)
        return false;
    if (rs->Eof()) {
        if (vazia)
            *vazia = true;
        return false;
    }
    const auto t = [&rs](int i) { return rs->value(i).toString(); };
    id->sexo = t(0);
    id->nome = t(1);
    id->registro = RegistroDoador::texto(rs->value(2), rs->value(3));
    id->nascimento = textoData(rs->value(4));
    id->dataDoacao = textoData(rs->value(5));
    id->endereco = t(6);
    id->bairro = t(7);
    id->cep = t(8);
    id->cidadeEstado = t(9);
    id->grupo = t(10);
    id->fator = t(11);

    if (!leUnidade(dp, &id->unidade))
        return false;

    // The weak D: the exam whose report field is D_FRACO, only as typed.
    const RecordsetPtr fraco = dp.rsOpen(
        QStringLiteral("SELECT FIRST 1 TRIM(SOROLOGIA_REAGENTE.RESULTADO) FROM SOROLOGIA_REAGENTE INNER JOIN EXAME ON "
                       "EXAME.CODIGO=SOROLOGIA_REAGENTE.EXAME WHERE SOROLOGIA_REAGENTE.DOACAO=? AND "
                       "UPPER(TRIM(EXAME.CAMPO_LAUDO))=? AND TRIM(COALESCE(SOROLOGIA_REAGENTE.RESULTADO, '')) <> '' "
                       "ORDER BY EXAME.ORDEM, EXAME.CODIGO"),
        QVariantList{doacao, CampoDFraco});
    if (!fraco)
        return false;
    id->dFraco = fraco->Eof() ? QString() : fraco->value(0).toString();

    // Each exam as every document reads it (ResultadoLido), with the
    // database's judgement of a marked one.
    const RecordsetPtr ex = dp.rsOpen(
        QStringLiteral(
            "SELECT EXAME.LEGENDA_LAUDO, EXAME.LEGENDA_LAUDO_GERAL, EXAME.POSICAO_LAUDO, EXAME.CAMPO_LAUDO, %1, "
            "SOROLOGIA_REAGENTE.LAUDO_RESULTADO, SOROLOGIA_REAGENTE.RESULTADO_DO, SOROLOGIA_REAGENTE.RESULTADO_CO, "
            "SOROLOGIA_REAGENTE.RESULTADO_ZC, SOROLOGIA_REAGENTE.REPETICAO_DO_TUBO, SOROLOGIA_REAGENTE.REPETICAO_CO, "
            "SOROLOGIA_REAGENTE.REPETICAO_ZC, SOROLOGIA_REAGENTE.OUTROS, %2, EXAME.DESCRICAO, "
            "COALESCE(EXAME.BLOQUEIA_CARTEIRA, 0) FROM %3 "
            "WHERE (TRIM(COALESCE(EXAME.LEGENDA_LAUDO, '')) <> '' OR (COALESCE(EXAME.BLOQUEIA_CARTEIRA, 0) <> 0 AND "
            "(SOROLOGIA_REAGENTE.CODIGO IS NOT NULL OR EXAME.SITUACAO='Ativo'))) "
            "AND UPPER(TRIM(COALESCE(EXAME.CAMPO_LAUDO, ''))) <> ? "
            "ORDER BY EXAME.ORDEM, EXAME.CODIGO")
            .arg(ResultadoLido::sql(), ResultadoLido::sqlJuizo(), ResultadoLido::tabelas()),
        QVariantList{doacao, doacao, CampoDFraco});
    if (!ex)
        return false;
    exames->clear();
    for (ex->MoveFirst(); !ex->Eof(); ex->MoveNext()) {
        const auto c = [&ex](int i) { return ex->value(i).toString(); };
        ExameLaudo e;
        e.legendaLaudo = c(0);
        e.legendaGeral = c(1);
        e.posicaoLaudo = ex->value(2).toInt();
        e.campo = c(3);
        e.resultado = TextoGuardado::aparado(c(4));
        e.laudoResultado = c(5);
        e.resultadoDO = c(6);
        e.resultadoCO = c(7);
        e.resultadoZC = c(8);
        e.repeticaoDO = c(9);
        e.repeticaoCO = c(10);
        e.repeticaoZC = c(11);
        e.outros = c(12);
        e.juizo = ResultadoLido::juizo(ex->value(13));
        e.descricao = c(14);
        e.rejeita = ex->value(15).toInt() != 0;
        exames->append(e);
    }
    return true;
}

namespace {

DadosForm camposLaudo(const Identificacao &id, const QList<ExameLaudo> &exames, const QStringList *modelo,
                      bool *confirmado)
{
    DadosForm d;
    identidade(d, id);
    d.Add(QStringLiteral("GRUPO_SANGUINEO"), id.grupo);
    // The D typing; the weak D after it only where its result was typed.
    d.Add(QStringLiteral("FATOR_RH"),
          QStringLiteral("(D): ") + id.fator.toUpper()
              + (id.dFraco.isEmpty() ? QString() : QStringLiteral(" - (D fraco): ") + palavraSimples(id.dFraco)));
    bool anexo = false;
    QStringList lista;
    for (const ExameLaudo &e : exames) {
        const bool positivo = e.resultado.compare(QLatin1String("POS"), Qt::CaseInsensitive) == 0
                              && (e.juizo == ResultadoLido::SemJuizo || e.juizo == ResultadoLido::Rejeita);
        if (!noProprio(e, modelo)) {
            if (modelo)
                lista << linhaDaLista(e, positivo);
        } else if (e.legendaGeral.trimmed().isEmpty()) {
            QString valor;
            if (e.campo == QLatin1String("ELETROFORESE"))
                valor = e.resultado.isEmpty()                 ? QString()   // nobody typed the serology
                        : e.resultado == QLatin1String("NR.") ? NaoRealizado
                        : e.resultado == QLatin1String("NOR") ? QStringLiteral("Hemoglobina")
                                                              : e.outros + QStringLiteral(" (exame confirmado em duplicata)");
            else
                valor = palavra(e);
            d.Add(e.campo, valor);
        } else if (positivo) {
            // The mark points to the confirmation's page: none without one.
            d.Add(e.campo, QString());
            d.Add(e.campo + QLatin1Char('P'),
                  e.legendaGeral + QStringLiteral(": ")
                      + (e.laudoResultado.trimmed().isEmpty() ? QStringLiteral("REAGENTE")
                                                               : e.laudoResultado + QStringLiteral("(*)")));
        } else {
            d.Add(e.campo, e.legendaGeral + QStringLiteral(": ") + palavraGeral(e.resultado, e.juizo));
            d.Add(e.campo + QLatin1Char('P'), QString());
        }
        if (e.campo == QLatin1String("PAI") && noProprio(e, modelo))
            d.Add(QStringLiteral("PAI_ANTICORPO"), positivo ? QStringLiteral("Anticorpos: ") + e.outros : QString());
        // A blank confirmation has no attachment page to point to.
        if (!e.laudoResultado.trimmed().isEmpty())
            anexo = true;
    }
    d.Add(QStringLiteral("LAUDO_ANEXO"),
          anexo ? QStringLiteral("(*) Confirmado em duplicata (ver laudo em anexo).") : QString());
    d.Add(QStringLiteral("DataLaudo"), hoje());
    if (confirmado)
        *confirmado = anexo;
    if (!modelo)
        return d;
    d.Add(CampoExames, lista.join(QLatin1Char('\n')));
    unidade(d, id.unidade);
    return soDoModelo(d, *modelo);
}

} // namespace

DadosForm CamposLaudo(const Identificacao &id, const QList<ExameLaudo> &exames, bool *confirmado)
{
    return camposLaudo(id, exames, nullptr, confirmado);
}

DadosForm CamposLaudo(const Identificacao &id, const QList<ExameLaudo> &exames, const QStringList &modelo,
                      bool *confirmado)
{
    return camposLaudo(id, exames, &modelo, confirmado);
}

DadosForm CamposAnexo(const Identificacao &id, const ExameLaudo &e)
{
    DadosForm d;
    identidade(d, id);
    d.Add(QStringLiteral("DataLaudo"), hoje());
    d.Add(QStringLiteral("EXAME"), e.legendaLaudo);
    const auto leituras = [&d, &e](const QString &fim) {
        d.Add(QStringLiteral("LAUDO_RESULTADO") + fim, e.laudoResultado);
        d.Add(QStringLiteral("RESULTADO_DO") + fim, e.resultadoDO);
        d.Add(QStringLiteral("RESULTADO_CO") + fim, e.resultadoCO);
        d.Add(QStringLiteral("RESULTADO_ZC") + fim, e.resultadoZC);
        d.Add(QStringLiteral("REPETICAO_DO") + fim, e.repeticaoDO);
        d.Add(QStringLiteral("REPETICAO_CO") + fim, e.repeticaoCO);
        d.Add(QStringLiteral("REPETICAO_ZC") + fim, e.repeticaoZC);
    };
    switch (e.posicaoLaudo) {
    case 1:
        leituras(QString());
        break;
    case 2:
    case 4:
        d.Add(QStringLiteral("LAUDO_RESULTADO"), e.laudoResultado + QLatin1Char('(') + e.outros + QLatin1Char(')'));
        break;
    case 3:
        leituras(e.campo == QLatin1String("AHIVK1") ? QString() : QStringLiteral("_K2"));
        break;
    default:
        break;
    }
    return d;
}

QString Saudacao(const QString &sexo)
{
    const QString s = sexo.trimmed();
    if (s.compare(QLatin1String("Masculino"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Prezado doador");
    if (s.compare(QLatin1String("Feminino"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Prezada doadora");
    return QStringLiteral("Prezado(a) doador(a)");
}

DadosForm CamposCarta(const Identificacao &id, const QStringList &modelo)
{
    DadosForm d;
    d.Add(QStringLiteral("Sexo"), id.sexo);
    d.Add(QStringLiteral("Nome"), id.nome);
    d.Add(QStringLiteral("Endereço"), id.endereco);
    d.Add(QStringLiteral("Bairro"), id.bairro);
    d.Add(QStringLiteral("CEP"), id.cep);
    d.Add(QStringLiteral("CidadeEstado"), id.cidadeEstado);
    d.Add(QStringLiteral("DataDoação"), id.dataDoacao);
    d.Add(QStringLiteral("DataEnvio"), hoje());
    if (modelo.isEmpty())
        return d;
    d.Add(QStringLiteral("Saudacao"), Saudacao(id.sexo));
    unidade(d, id.unidade);
    return soDoModelo(d, modelo);
}

QStringList ExamesForaDoModelo(const QList<ExameLaudo> &exames, const QStringList &modelo)
{
    QStringList nomes;
    if (modelo.contains(CampoExames))
        return nomes;
    for (const ExameLaudo &e : exames)
        if (e.rejeita && !noProprio(e, &modelo))
            nomes << (e.descricao.trimmed().isEmpty() ? e.legendaLaudo.trimmed() : e.descricao.trimmed());
    return nomes;
}

QString MotivoSemLaudo(int doacao)
{
    return MotivoSemLaudo(doacao, DocumentosDoador::DoacaoEncerrada(doacao), LiberaCarteira(doacao));
}

QString MotivoSemLaudo(int doacao, bool encerrada, bool carteiraLiberada)
{
    if (!encerrada)
        return QStringLiteral("O laudo de exames só é emitido para doações encerradas!");
    // Results that release the card go to the donor on the card instead.
    if (carteiraLiberada)
        return QStringLiteral("A carteira de doação desta doação está liberada: o laudo de exames é emitido quando "
                              "os resultados bloqueiam a carteira.");
    if (!ResultadosConferidos(doacao))
        return QStringLiteral("Esta doação não tem resultados de exames conferidos: não há laudo de exames a emitir.");
    // A report nobody answers for is no report: the unit names its
    // physician, phone and CNPJ first. A failed read is told by the print.
    Unidade u;
    return LeUnidade(&u) ? SemResponsavel(u) : QString();
}

void EmitirLaudo(int doacao, QWidget *parent)
{
    const QString motivo = MotivoSemLaudo(doacao);
    if (!motivo.isEmpty()) {
        Mensagens::show(parent, QMessageBox::Information, parent ? parent->windowTitle() : QString(), motivo);
        return;
    }
    Emissao em;
    QStringList modelo;
    if (!busca(ModeloLaudo, doacao, &em, &modelo, parent))
        return;
    // The unit as read for this report, changed since or not.
    if (const QString falta = SemResponsavel(em.id.unidade); !falta.isEmpty()) {
        QFile::remove(copiaLocal(ModeloLaudo));
        Mensagens::show(parent, QMessageBox::Information, parent ? parent->windowTitle() : QString(), falta);
        return;
    }
    // A report that leaves out an exam that rejects donations is no report
    // of the donation's results: it is not printed as if it were.
    const QStringList fora = ExamesForaDoModelo(em.exames, modelo);
    if (!fora.isEmpty()) {
        QFile::remove(copiaLocal(ModeloLaudo));
        const bool um = fora.size() == 1;
        Mensagens::show(parent, QMessageBox::Warning, parent ? parent->windowTitle() : QString(),
                        QStringLiteral("O laudo de exames não foi emitido: %1 %2, marcado%3 \"Resultado "
                                       "positivo/alterado bloqueia a emissão\", não %4 lugar no modelo do laudo "
                                       "(%5), e o laudo sairia sem %6. O modelo precisa do campo %7, a lista dos "
                                       "exames sem campo próprio, ou do campo de cada exame (Parâmetros > "
                                       "Sorologia > Exame, \"Dados para emissão do laudo\").")
                            .arg(um ? QStringLiteral("o exame") : QStringLiteral("os exames"),
                                 fora.join(QStringLiteral(", ")), um ? QString() : QStringLiteral("s"),
                                 um ? QStringLiteral("tem") : QStringLiteral("têm"), ModeloLaudo,
                                 um ? QStringLiteral("ele") : QStringLiteral("eles"), CampoExames));
        return;
    }
    if (!saida(QStringLiteral("Laudo de exames"), &em, parent))
        return;
    bool confirmado = false;
    if (!imprime(parent, ModeloLaudo, em.imp, CamposLaudo(em.id, em.exames, modelo, &confirmado), 0, true))
        return;
    QFile::remove(copiaLocal(ModeloLaudo));
    informaSaidaDireta(*em.imp.saida);
    // A report pointing to confirmations is whole with their pages only:
    // printed without them, it is not recorded as handed over.
    if (confirmado) {
        if (!em.frame->BaixaArquivo(ModeloAnexo, gDocumentReport))
            return;
        for (const ExameLaudo &e : std::as_const(em.exames)) {
            if (e.laudoResultado.trimmed().isEmpty())
                continue;
            if (!imprime(parent, ModeloAnexo, em.imp, CamposAnexo(em.id, e), e.posicaoLaudo, false, true))
                return;
        }
        QFile::remove(copiaLocal(ModeloAnexo));
    }
    DocumentosDoador::GravaHistorico(13, doacao, parent, QStringLiteral("Impressão do laudo de exames"));
}

void EmitirCarEnvCarDoacao(int doacao, QWidget *parent)
{
    if (!DocumentosDoador::CarteiraLiberada(doacao, parent))
        return;
    Emissao em;
    QStringList modelo;
    if (!busca(ModeloCarta, doacao, &em, &modelo, parent)
        || !saida(QStringLiteral("Carta da carteira de doação"), &em, parent))
        return;
    if (!imprime(parent, ModeloCarta, em.imp, CamposCarta(em.id, modelo), 0, true))
        return;
    QFile::remove(copiaLocal(ModeloCarta));
    informaSaidaDireta(*em.imp.saida);
}

} // namespace LaudoDoador

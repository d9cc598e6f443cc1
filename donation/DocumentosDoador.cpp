#include "donation/DocumentosDoador.h"

#include "controls/ReportOutput.h"
#include "donation/LaudoDoador.h"
#include "donation/LiberaCarteira.h"
#include "donation/Recepcao.h"
#include "platform/Versao.h"
#include "platform/report/Report.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/ResultadoLido.h"
#include "session/RunState.h"
#include "session/TextoGuardado.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPrinter>
#include <QWidget>

#include <array>

namespace DocumentosDoador {

namespace {

const QString FalhaHistorico = QStringLiteral("Não foi possível atualizar o histórico da doação!");

DbConnection *conexao(DbConnection *db)
{
    return db ? db : ConexaoPrincipal();
}

QString titulo(QWidget *parent)
{
    // The calling window's own caption (inside the frame, not the frame's).
    return parent ? parent->windowTitle() : QCoreApplication::applicationName();
}

void informa(QWidget *parent, const QString &titulo, const QString &texto)
{
    Mensagens::show(parent, QMessageBox::Information, titulo, texto);
}

QPrinter *impressora()
{
    FrameServices *frame = FrameServices::instance();
    return frame ? frame->impressora() : nullptr;
}

/** Whether rs holds a row to print; says so when it holds none. */
bool temDados(const RecordsetPtr &rs, QWidget *parent)
{
    if (!rs)
        return false;
    if (rs->RecordCount() > 0)
        return true;
    SemDados(parent);
    return false;
}

/** The layout nome over rs; says why when it does not load. */
bool carregaLayout(Report &report, const QString &nome, const RecordsetPtr &rs, QWidget *parent)
{
    if (!report.load(nome)) {
        informa(parent, titulo(parent), report.errorString());
        return false;
    }
    report.setDataSource(rs);
    return true;
}

/** The preview, or the report straight to the program's printer (the
 *  choice of Arquivo > Configurar Impressora, never a dialog of its own);
 *  whether it was shown or the printer took it (a refusal is told by the
 *  output). The preview's Imprimir prints there too. impresso: whether a
 *  print was done. */
bool mostra(Report &report, bool imprime, QWidget *parent, bool *impresso = nullptr)
{
    const bool feito = imprime ? outputReport(report, ReportOutput::Direct, parent, impressora())
                               : previewOnPrinter(report, parent, impressora());
    if (impresso)
        *impresso = feito;
    // A preview was shown, printed from or not.
    return feito || !imprime;
}

/** A record set of one row, built by the program, for a layout. */
RecordsetPtr registro(const QList<FieldDef> &campos, const QVariantList &valores)
{
    RecordsetPtr rs = Recordset::create(campos);
    rs->AddNew();
    for (int i = 0; i < valores.size(); ++i)
        rs->setValue(i, valores.at(i));
    rs->Update();
    rs->MoveFirst();
    return rs;
}

/** A text column of a printout's record: of no size, since a record the
 *  program builds refuses a text longer than its column's size, and a long
 *  name or address would print as nothing. The layout fits what it gets. */
FieldDef texto(const char *nome)
{
    return {QLatin1String(nome), FieldTypes::adVarChar, 0};
}

FieldDef data(const char *nome)
{
    return {QLatin1String(nome), FieldTypes::adDBDate, 0};
}

FieldDef figura(const char *nome)
{
    return {QLatin1String(nome), FieldTypes::adLongVarBinary, 0};
}

// --- card

const QString SqlCarteira = QStringLiteral(
    "SELECT CIDADE.NOME || COALESCE(' - ' || ESTADO.SIGLA, '') AS CIDADE, DOADOR.NOME, DOADOR.ENDERECO, DOADOR.BAIRRO, "
    "DOADOR.CODIGO_ANO, DOADOR.CODIGO_NR, DOADOR.NASCIMENTO, DOADOR.SEXO, DOADOR.FONE_RESIDENCIAL, "
    "DOADOR.FONE_CELULAR, DOADOR.FONE_COMERCIAL, DOADOR.RAMAL, DOACAO.DATA, TIPO_SANGUINEO.GRUPO, "
    "TIPO_SANGUINEO.FATOR_RH, DOACAO.CATEGORIA, DOACAO.HEMATOCRITO, DOACAO.DOADOR, "
    "DIGITADOR.ASSINATURA AS ASS_DIGITADOR, CONFERENTE.ASSINATURA AS ASS_CONFERENTE, "
    "CONFERENTE2.ASSINATURA AS ASS_CONFERENTE2 "
    "FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
    "INNER JOIN CIDADE ON CIDADE.CODIGO=DOADOR.CIDADE LEFT JOIN ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO "
    "INNER JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO "
    // Left joins: a signature missing falls back to the next employee's.
    "LEFT JOIN FUNCIONARIO DIGITADOR ON DIGITADOR.CODIGO=DOACAO.DIGITADOR "
    "LEFT JOIN FUNCIONARIO CONFERENTE ON CONFERENTE.CODIGO=DOACAO.SOROLOGIA_CONFERENTE "
    "LEFT JOIN FUNCIONARIO CONFERENTE2 ON CONFERENTE2.CODIGO=DOACAO.SOROLOGIA_CONFERENTE2 "
    "WHERE DOACAO.CODIGO=?");

QList<FieldDef> camposCarteira()
{
    QList<FieldDef> c{texto("CIDADE"),    texto("NOME"),           texto("Endereco"),
                      texto("Bairro"),    {QStringLiteral("CODIGO_ANO"), FieldTypes::adInteger, 0},
                      texto("CODIGO_NR"), data("DATA_NASCIMENTO"), texto("SEXO"),
                      texto("FONE_RES"),  texto("FONE_CEL"),       texto("FONE_COM"),
                      texto("RAMAL"),     data("DATA_DOACAO"),     texto("GRUPO_SANGUINEO"),
                      texto("FATOR_RH")};
    for (int i = 1; i <= 12; ++i)
        c << FieldDef{QStringLiteral("EXAME%1").arg(i), FieldTypes::adVarChar, 0};
    c << data("PROXIMA_DOACAO") << figura("ASSINATURA") << texto("HEMOCENTRO") << texto("UNIDADE_ENDERECO")
      << texto("RESPONSAVEL");
    return c;
}

/** The card's text of an exam's result as ResultadoLido reads it: a test
 *  not done says so, never the default; of a marked exam, what the
 *  database judged; every character that does not read as itself written
 *  out. */
QString textoCarteira(const QString &resultado, ResultadoLido::Juizo juizo)
{
    const QString r = TextoGuardado::aparado(resultado);
    switch (juizo) {
    case ResultadoLido::Aceito:
        return r.toUpper();
    case ResultadoLido::NaoRealizado:
        return ResultadoLido::TextoNaoRealizado;
    case ResultadoLido::Rejeita:
        if (r.compare(QLatin1String("POS"), Qt::CaseInsensitive) == 0
            || r.compare(QLatin1String("INC"), Qt::CaseInsensitive) == 0)
            return r.toUpper();
        return QStringLiteral("REAG/INC (") + TextoGuardado::escrito(r) + QLatin1Char(')');
    case ResultadoLido::SemJuizo:
        break;
    }
    return ResultadoLido::naoRealizado(r) ? ResultadoLido::TextoNaoRealizado : TextoGuardado::escrito(r);
}

/** The exam rows of the card: every exam on the card, in its order, with
 *  what the donation holds for it (textoCarteira); an exam taken out of use
 *  by the donation date that holds no result of it is left out, and the
 *  exam the register marks as the hematocrit shows the donation's. */
bool leExames(DbConnection *db, int doacao, const QDate &dataDoacao, const QVariant &hematocrito,
              QList<LinhaExame> *linhas)
{
    FBDataProvider dp;
    dp.setFBConexao(db);
    const RecordsetPtr exames = dp.rsOpen(
        QStringLiteral("SELECT EXAME.POSICAO_CARTEIRA, EXAME.LEGENDA_CARTEIRA, EXAME.RESULTADO_PADRAO, "
                       "EXAME.DATA_INATIVACAO, SOROLOGIA_REAGENTE.CODIGO, %1, %2, COALESCE(EXAME.HEMATOCRITO, 0) FROM %3 "
                       "WHERE EXAME.POSICAO_CARTEIRA > 0 ORDER BY EXAME.POSICAO_CARTEIRA, EXAME.CODIGO")
            .arg(ResultadoLido::sql(), ResultadoLido::sqlJuizo(), ResultadoLido::tabelas()),
        QVariantList{doacao, doacao});
    if (!exames)
        return false;
    const QString htc = ResultadoLido::textoHematocrito(hematocrito);
    for (exames->MoveFirst(); !exames->Eof(); exames->MoveNext()) {
        LinhaExame l;
        l.posicao = exames->value(0).toInt();
        l.legenda = exames->value(1).toString();
        l.padrao = exames->value(2).toString();
        const QDate inativacao = exames->value(3).toDate();
        const bool ativo = inativacao.isNull() || inativacao > dataDoacao;
        const bool temLinha = !exames->value(4).isNull();
        const QVariant resultado = exames->value(5);
        if (exames->value(7).toInt() != 0)
            l.texto = htc;
        else if ((!ativo && !temLinha) || resultado.isNull())
            continue;   // not in the donation's panel, or no serology typed
        else
            l.texto = textoCarteira(resultado.toString(), ResultadoLido::juizo(exames->value(6)));
        linhas->append(l);
    }
    return true;
}

/** The date from which the donor may give again: a man 60 days after the
 *  donation, a woman 90, apheresis 1; a donor over the yearly count of
 *  labelled collections one year after the earliest of them; plus one. */
QDate proximaDoacao(DbConnection *db, int doador, const QDate &dataDoacao, const QString &categoria,
                    const QString &sexo, QString *sexoCartao, bool *ok)
{
    *ok = true;
    if (categoria.contains(QLatin1String("Aferese"))) {
        *sexoCartao = QStringLiteral("Aférese");
        return dataDoacao.addDays(2);
    }
    qint64 intervalo = sexo == QLatin1String("Masculino") ? 60 : 90;
    const QDate inicio = dataDoacao.addDays(intervalo - 365);
    FBDataProvider dp;
    dp.setFBConexao(db);
    const RecordsetPtr coletas = dp.rsOpen(
        QStringLiteral("SELECT DOACAO.DATA FROM DOACAO INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
                       "WHERE DOACAO.DOADOR=? AND COLETA.ETIQUETA_BOLSA IS NOT NULL AND DOACAO.DATA BETWEEN ? AND ? "
                       "ORDER BY DOACAO.DATA"),
        QVariantList{doador, inicio, dataDoacao});
    if (!coletas) {
        *ok = false;
        return {};
    }
    const int n = coletas->RecordCount();
    if ((n > 3 && *sexoCartao == QLatin1String("MASCULINO")) || (n > 2 && *sexoCartao == QLatin1String("FEMININO"))) {
        coletas->MoveFirst();
        intervalo += inicio.daysTo(coletas->value(0).toDate());
    }
    return dataDoacao.addDays(intervalo + 1);
}

} // namespace

bool GravaHistorico(int codigo, int doacao, QWidget *parent, const QString &tituloFalha)
{
    FBDataProvider dp;
    dp.setFBConexao(conexao(nullptr));
    QString erro;
    if (dp.rsSQL(QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) VALUES(?,?,?)"),
                 {codigo, gFuncionario, doacao}, &erro))
        return true;
    informa(parent, tituloFalha, FalhaHistorico + QLatin1Char('\n') + erro);
    return false;
}

void SemDados(QWidget *parent)
{
    informa(parent, titulo(parent), QStringLiteral("Não existem dados para serem apresentados!"));
}

bool DoacaoEncerrada(int doacao, DbConnection *db)
{
    FBDataProvider dp;
    dp.setFBConexao(conexao(db));
    const RecordsetPtr rs = dp.rsOpen(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), QVariantList{doacao});
    if (!rs || rs->Eof())
        return false;
    const QString fase = rs->value(0).toString();
    return fase == QLatin1String("Encerrada") || fase == QLatin1String("Aguardando Envio SHT");
}

QString MotivoSemCarteira(int doacao, bool encerrada)
{
    if (!encerrada)
        return QStringLiteral("A carteira de doação só é emitida para doações encerradas!");
    if (!SorologiaConferida(doacao))
        return QStringLiteral("Esta doação não tem resultados de exames conferidos: a carteira de doação não é emitida.");
    if (!LiberaCarteira(doacao))
        return QStringLiteral("Os resultados desta doação bloqueiam a carteira de doação: o laudo de exames é emitido "
                              "em seu lugar.");
    return {};
}

QString MotivoSemCarta(int doacao, bool encerrada)
{
    const QString motivo = MotivoSemCarteira(doacao, encerrada);
    return motivo.isEmpty() ? motivo : QStringLiteral("A carta de envio acompanha a carteira de doação. ") + motivo;
}

bool CarteiraLiberada(int doacao, QWidget *parent)
{
    // Whatever the menus enabled: a card says the donor's results allow it.
    if (DoacaoEncerrada(doacao) && LiberaCarteira(doacao))
        return true;
    informa(parent, titulo(parent), QStringLiteral("A carteira de doação não está liberada para esta doação!"));
    return false;
}

QString AbreviaNome(const QString &nome)
{
    static const char *const conectores[] = {" DA ", " DE ", " DO ", " DAS ", " DOS ", " E "};
    const QString n = nome.trimmed().left(255);
    QString out;
    qsizetype i = 0;
    while (i < n.size()) {
        if (n.at(i) != QLatin1Char(' ')) {
            out += n.at(i++);
            continue;
        }
        bool conector = false;
        for (const char *c : conectores)
            conector = conector || QStringView(n).mid(i).startsWith(QLatin1String(c));
        if (!conector && i + 1 < n.size() && n.at(i + 1) != QLatin1Char(' ')) {
            // A word that is not the last one (a blank follows it): its initial.
            const qsizetype fim = n.indexOf(QLatin1Char(' '), i + 1);
            if (fim > 0) {
                out += QLatin1Char(' ') + n.at(i + 1) + QLatin1Char('.');
                i = fim;
                continue;
            }
        }
        out += QLatin1Char(' ');
        ++i;
    }
    return out;
}

QStringList LinhasExames(const QList<LinhaExame> &linhas)
{
    struct Posicao
    {
        QString texto;
        QString legenda;
        bool usada = false;
    };
    std::array<Posicao, 13> posicoes;   // the thirteenth is never printed
    for (const LinhaExame &l : linhas) {
        if (l.posicao < 1)
            continue;
        Posicao &p = posicoes[size_t(qMin(l.posicao, 13) - 1)];
        if (p.texto.isEmpty() || p.texto == l.padrao)
            p.texto = l.texto;
        p.legenda = l.legenda;
        p.usada = true;
    }
    QStringList out;
    for (int i = 0; i < 12; ++i) {
        const Posicao &p = posicoes[size_t(i)];
        out << (p.usada ? p.legenda.trimmed() + QLatin1Char(' ') + p.texto.trimmed() : QStringLiteral(" "));
    }
    return out;
}

RecordsetPtr RegistroCarteira(int doacao, DbConnection *db)
{
    db = conexao(db);
    FBDataProvider dp;
    dp.setFBConexao(db);
    const RecordsetPtr rs = dp.rsOpen(SqlCarteira, QVariantList{doacao});
    if (!rs)
        return {};
    RecordsetPtr cartao = Recordset::create(camposCarteira());
    if (rs->Eof())
        return cartao;

    QString nome = rs->value(QStringLiteral("NOME")).toString();
    if (Recepcao::MontaIniciais(nome).size() > 3)
        nome = AbreviaNome(nome);
    const QDate dataDoacao = rs->value(QStringLiteral("DATA")).toDate();
    QList<LinhaExame> linhas;
    if (!leExames(db, doacao, dataDoacao, rs->value(QStringLiteral("HEMATOCRITO")), &linhas))
        return {};
    const QString sexo = rs->value(QStringLiteral("SEXO")).toString();
    QString sexoCartao = sexo.toUpper();
    bool ok = false;
    const QDate proxima = proximaDoacao(db, rs->value(QStringLiteral("DOADOR")).toInt(), dataDoacao,
                                        rs->value(QStringLiteral("CATEGORIA")).toString(), sexo, &sexoCartao, &ok);
    if (!ok)
        return {};
    QVariant assinatura;
    for (const char *campo : {"ASS_DIGITADOR", "ASS_CONFERENTE", "ASS_CONFERENTE2"}) {
        assinatura = rs->value(QLatin1String(campo));
        if (!assinatura.isNull() && !assinatura.toByteArray().isEmpty())
            break;
    }

    QVariantList valores{rs->value(0),
                         nome,
                         rs->value(QStringLiteral("ENDERECO")),
                         rs->value(QStringLiteral("BAIRRO")),
                         rs->value(QStringLiteral("CODIGO_ANO")),
                         rs->value(QStringLiteral("CODIGO_NR")).isNull()
                             ? QVariant()
                             : QVariant(rs->value(QStringLiteral("CODIGO_NR")).toString().left(5)),
                         rs->value(QStringLiteral("NASCIMENTO")),
                         sexoCartao,
                         rs->value(QStringLiteral("FONE_RESIDENCIAL")),
                         rs->value(QStringLiteral("FONE_CELULAR")),
                         rs->value(QStringLiteral("FONE_COMERCIAL")),
                         rs->value(QStringLiteral("RAMAL")),
                         dataDoacao,
                         rs->value(QStringLiteral("GRUPO")),
                         rs->value(QStringLiteral("FATOR_RH"))};
    for (const QString &linha : LinhasExames(linhas))
        valores << linha;
    // The card names the blood bank that issued it, where to find it and
    // call, and the physician who answers for it.
    LaudoDoador::Unidade unidade;
    if (!LaudoDoador::LeUnidade(&unidade, db))
        return {};
    valores << proxima << assinatura
            << (unidade.telefone.isEmpty() ? unidade.nome : unidade.nome + QStringLiteral(" - Telefone: ") + unidade.telefone)
            << unidade.endereco << unidade.responsavel;
    return registro(camposCarteira(), valores);
}

namespace {

/** The card's record, read when the card may be had; null when there is
 *  nothing to print (the reason told). */
RecordsetPtr leCarteira(int doacao, QWidget *parent)
{
    if (!CarteiraLiberada(doacao, parent))
        return {};
    RecordsetPtr rs = RegistroCarteira(doacao);
    return temDados(rs, parent) ? rs : RecordsetPtr();
}

bool imprimeCarteira(const RecordsetPtr &rs, int doacao, bool loImprime, QWidget *parent)
{
    Report report;
    if (!carregaLayout(report, QStringLiteral("crpCarteiraDoacao"), rs, parent))
        return false;
    report.setAuthor(gUsuarioNome);
    bool impresso = false;
    if (!mostra(report, loImprime, parent, &impresso))
        return false;
    // Only a printed card was handed over, printed from the preview too.
    if (impresso)
        GravaHistorico(12, doacao, parent, QStringLiteral("Impressão da carteira de doação"));
    return true;
}

} // namespace

bool ImprimeCarteira(int doacao, bool loImprime, QWidget *parent)
{
    const RecordsetPtr rs = leCarteira(doacao, parent);
    return rs && imprimeCarteira(rs, doacao, loImprime, parent);
}

void EmitirCarteira(int doacao, QWidget *parent, bool loImprime)
{
    const RecordsetPtr rs = leCarteira(doacao, parent);
    if (!rs)
        return;
    // The administrator always looks at the card first, and prints it from
    // there.
    imprimeCarteira(rs, doacao, loImprime && gUsuario != 1, parent);
}

// --- certificate and donor label

RecordsetPtr RegistroAtestado(int doacao, DbConnection *db, QString *numero)
{
    FBDataProvider dp;
    dp.setFBConexao(conexao(db));
    const RecordsetPtr rs = dp.rsOpen(
        QStringLiteral(
            "SELECT DOADOR.NOME, DOADOR.SEXO, DOACAO.NUMERO, DOACAO.DOCUMENTO, DOACAO.DOCUMENTO_TIPO, DOACAO.DATA, "
            "CONFIGURACAO.NOME_FANTASIA, CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.ENDERECO, "
            "CIDADE.NOME || COALESCE(' - ' || ESTADO.SIGLA, '') AS CID_CONF, CONFIGURACAO.CEP, "
            "CONFIGURACAO.TELEFONE, CONFIGURACAO.FAX, CONFIGURACAO.CNPJ, CONFIGURACAO.SLOGAN "
            "FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
            "LEFT JOIN CONFIGURACAO ON CONFIGURACAO.SISTEMA=? "
            "LEFT JOIN CIDADE ON CIDADE.CODIGO=CONFIGURACAO.CIDADE "
            "LEFT JOIN ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO WHERE DOACAO.CODIGO=?"),
        QVariantList{int(gUnidade), doacao});
    if (!rs)
        return {};
    const QList<FieldDef> campos{texto("NOME_FANTASIA"), texto("RAZAO_SOCIAL"), texto("ENDERECO"),
                                 texto("CID_CONF"),      texto("CEP_C"),        texto("TELEFONE"),
                                 texto("FAX"),           texto("CNPJ"),         figura("SLOGAN"),
                                 texto("TEXTO"),         texto("DATA")};
    if (rs->Eof())
        return Recordset::create(campos);
    const auto v = [&rs](const char *nome) { return rs->value(QLatin1String(nome)); };
    const QString frase =
        QString(15, QLatin1Char(' ')) + QStringLiteral("Atestamos para os devidos fins que ") + v("NOME").toString().trimmed()
        + QStringLiteral(", portador") + (v("SEXO").toString().startsWith(QLatin1Char('M')) ? QStringLiteral(" ") : QStringLiteral("a "))
        + QStringLiteral("do documento de identificação ") + v("DOCUMENTO_TIPO").toString().mid(4) + QLatin1Char(' ')
        + v("DOCUMENTO").toString()
        // "hoje" only on the day itself: printed later, the sentence names
        // the day it states, the one the certificate is dated.
        + (v("DATA").toDate() == QDate::currentDate()
               ? QStringLiteral(", compareceu hoje em nosso serviço para fins de ")
               : QStringLiteral(", compareceu em nosso serviço no dia %1 para fins de ")
                     .arg(v("DATA").toDate().toString(QStringLiteral("dd/MM/yyyy"))));
    const QString dataLonga =
        QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v("DATA").toDate(), QLocale::LongFormat);
    const QString cnpj = v("CNPJ").isNull() ? QString() : QStringLiteral("CNPJ ") + v("CNPJ").toString();
    if (numero)
        *numero = v("NUMERO").toString();
    return registro(campos, {v("NOME_FANTASIA").toString().toUpper(), v("RAZAO_SOCIAL").toString().toUpper(),
                                         v("ENDERECO"), v("CID_CONF"), v("CEP"), v("TELEFONE"), v("FAX"), cnpj,
                                         v("SLOGAN"), frase, dataLonga});
}

bool EmitirAtestado(int doacao, QWidget *parent)
{
    QString numero;
    const RecordsetPtr rs = RegistroAtestado(doacao, nullptr, &numero);
    if (!temDados(rs, parent))
        return false;
    Report report;
    if (!carregaLayout(report, QStringLiteral("crpAtestadoDoador"), rs, parent))
        return false;
    report.setTitle(QStringLiteral("A T E S T A D O"));
    report.setComment(QStringLiteral("Emitido pelo sistema ") + Versao::produto() + QStringLiteral(" - Número: ")
                      + numero);
    return mostra(report, gUsuario == 1, parent);
}

RecordsetPtr RegistroEtiqueta(int doacao, DbConnection *db)
{
    FBDataProvider dp;
    dp.setFBConexao(conexao(db));
    const RecordsetPtr rs = dp.rsOpen(
        QStringLiteral("SELECT CONFIGURACAO.NOME_FANTASIA, CONFIGURACAO.SLOGAN, DOACAO.NUMERO, DOADOR.NOME, "
                       "DOADOR.NASCIMENTO, SUBSTRING(DOADOR.SEXO FROM 1 FOR 1) "
                       "FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
                       "LEFT JOIN CONFIGURACAO ON CONFIGURACAO.SISTEMA=? WHERE DOACAO.CODIGO=?"),
        QVariantList{int(gUnidade), doacao});
    if (!rs)
        return {};
    const QList<FieldDef> campos{texto("NOME_FANTASIA"), figura("SLOGAN"),     texto("NUMERO"),
                                 texto("DOADOR"),        data("NASCIMENTO"), texto("SEXO")};
    if (rs->Eof())
        return Recordset::create(campos);
    return registro(campos, {rs->value(0), rs->value(1), rs->value(2).toString(), rs->value(3), rs->value(4),
                             rs->value(5)});
}

bool ImprimirEtiquetaDoador(int doacao, bool loImprime, QWidget *parent)
{
    const RecordsetPtr rs = RegistroEtiqueta(doacao);
    if (!temDados(rs, parent))
        return false;
    Report report;
    if (!carregaLayout(report, QStringLiteral("crpEtiquetaDoador"), rs, parent))
        return false;
    return mostra(report, loImprime, parent);
}

} // namespace DocumentosDoador

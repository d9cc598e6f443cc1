#include "release/Sorologia.h"

#include "release/ConsultaBolsa.h"
#include "release/SituacaoBolsa.h"

#include "controls/QuemFez.h"
#include "donation/DataDoacao.h"
#include "donation/LiberaCarteira.h"
#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "session/ConflitoGravacao.h"

#include <QHash>
#include <QSet>
#include <QVariant>

namespace Sorologia {

namespace {

int codigo(const QVariant &v)
{
    return v.isNull() ? 0 : v.toInt();
}

QVariant funcionarioOuNulo(int funcionario)
{
    return funcionario > 0 ? QVariant(funcionario) : QVariant();
}

const QString msgProcessamento = QStringLiteral("O Processamento não foi encerrado!\n");

QString msgAlterada(const QString &fase)
{
    return QStringLiteral("A doação foi alterada em outra estação depois de carregada (fase atual: ") + fase
           + QStringLiteral(").\nCarregue-a novamente antes de gravar.");
}

const char *const sqlHistorico = "INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) VALUES(?,?,?)";
const QString msgHistorico = QStringLiteral("Não foi possível registrar o histórico!");

const char *const sqlPassos = "SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=? AND HISTORICO IN (6,7,9,10,18)";

// Results typed by nobody known could never count as checked by a second
// person: typing and reopening need the user's employee, as the conference
// does.
const QString msgSemFuncionario = QStringLiteral(
    "O usuário não está ligado a um funcionário: a sorologia não tem como registrar quem digitou ou conferiu os "
    "resultados.\n") + QuemFez::comoLigar();

// Whether texto names the exam nome: the name whole, not inside a longer
// word ("HIV" is not named by "HIV2").
bool nomeia(const QString &texto, const QString &nome)
{
    const auto letra = [](QChar c) { return c.isLetterOrNumber(); };
    for (qsizetype i = texto.indexOf(nome, 0, Qt::CaseInsensitive); i >= 0;
         i = texto.indexOf(nome, i + 1, Qt::CaseInsensitive)) {
        const qsizetype fim = i + nome.size();
        if ((i == 0 || !letra(texto.at(i - 1))) && (fim >= texto.size() || !letra(texto.at(fim))))
            return true;
    }
    return false;
}

// The save's judgement of its cause against the results it stored (see
// julgaCausa): false, with the refusal or the question in recusa.
bool causaServe(DbConnection *db, const Gravacao &g, int causa, QString *recusa, bool *pedeCausa,
                QString *perguntaCausa)
{
    CausaDoReagente juizo;
    if (!julgaCausa(db, g.doacao, causa, &juizo, recusa))
        return false;
    switch (juizo.juizo) {
    case CausaDoReagente::Juizo::Aceita:
        return true;
    case CausaDoReagente::Juizo::Recusada:
        if (pedeCausa)
            *pedeCausa = true;
        break;
    case CausaDoReagente::Juizo::Pergunta:
        if (g.causaConfirmada)
            return true;
        if (perguntaCausa)
            *perguntaCausa = juizo.texto;
        break;
    }
    *recusa = juizo.texto;
    return false;
}

// The active exams that reject: a row of each that the grid shows is stored
// as shown, its default included, and never deleted for equalling it (a
// missing row is a test not done). Read in the save's transaction.
bool rejeitamAtivos(DbConnection *db, QSet<int> *codigos, QString *erro)
{
    codigos->clear();
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT CODIGO FROM EXAME WHERE SITUACAO='Ativo' AND COALESCE(BLOQUEIA_CARTEIRA,0)<>0"));
    if (!rs) {
        *erro = db->lastError();
        return false;
    }
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        codigos->insert(rs->value(0).toInt());
    return true;
}

bool vazio(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// A value of the window and one stored are the same: both empty, the same
// number, date or trimmed text. zeroVazio: a code whose 0 is none (the
// blank cause, an unticked box).
bool mesmoValor(const QVariant &a, const QVariant &b, bool zeroVazio)
{
    const auto nada = [zeroVazio](const QVariant &v) {
        bool ok = false;
        return vazio(v) || (zeroVazio && v.toDouble(&ok) == 0 && ok);
    };
    if (nada(a) || nada(b))
        return nada(a) && nada(b);
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString().trimmed() == b.toString().trimmed();
}

// The donation's fields the typist saves, as the window names them.
struct CampoDigitado
{
    const char *coluna;
    const char *nome;
    bool zeroVazio;
};
const CampoDigitado camposDigitados[] = {
    {"TIPO_SANGUINEO", "Grupo Sanguíneo", false},  {"TIPAGEM_NR", "Motivo NR Tipagem", false},
    {"CAUSA_REJEICAO", "Causa da rejeição", true}, {"WS_TEMPOIMPEDIMENTO", "Dias", false},
    {"USO_ESPECIFICO", "Bolsa de uso específico", true}, {"CLASSIFICACAO_TRIAGEM", "Classificação", false},
    {"HEMATOCRITO", "Hematócrito", false},         {"DATA", "Data", false}};

const char *const colunasResultado[] = {"RESULTADO", "RESULTADO_DO", "RESULTADO_CO", "RESULTADO_ZC",
                                        "REPETICAO_DO_BOLSA", "REPETICAO_DO_TUBO", "REPETICAO_CO",
                                        "REPETICAO_ZC", "OUTROS", "LAUDO_RESULTADO"};
// The grid's headers of those columns, the result's own aside.
const char *const nomesResultado[] = {"", "DO", "CO", "ZC", "DO Bolsa", "DO Tubo", "CO da repetição",
                                      "ZC da repetição", "Especificação", "Laudo"};

// What the save would write that differs from what is stored, in the
// window's words, read in the save's transaction: the donation's fields the
// typist saves, the donor's block, the bag's segment and the grid's results
// (a row the grid shows without a stored one differs when the save would
// write it; rejeitam: the active exams that reject).
bool diferencas(DbConnection *db, const Gravacao &g, const QSet<int> &rejeitam, QStringList *lista, QString *erro)
{
    lista->clear();
    const Recordset &rs = *g.rsDoacao;
    QList<const CampoDigitado *> campos;
    QStringList colunas;
    for (const CampoDigitado &c : camposDigitados)
        if (rs.fieldIndex(QLatin1String(c.coluna)) >= 0) {
            campos << &c;
            colunas << QLatin1String(c.coluna);
        }
    if (!campos.isEmpty()) {
        const RecordsetPtr guardado = db->openRecordset(
            QStringLiteral("SELECT %1 FROM DOACAO WHERE CODIGO=?").arg(colunas.join(QLatin1Char(','))), {g.doacao});
        if (!guardado || guardado->Eof()) {
            *erro = guardado ? QStringLiteral("A doação não existe mais!") : db->lastError();
            return false;
        }
        guardado->MoveFirst();
        for (int i = 0; i < campos.size(); ++i)
            if (!mesmoValor(rs.value(QLatin1String(campos[i]->coluna)), guardado->value(i), campos[i]->zeroVazio))
                *lista << QString::fromUtf8(campos[i]->nome);
    }
    bool ok = false;
    const QVariant bloqueado =
        db->scalar(QStringLiteral("SELECT COALESCE(BLOQUEADO,0) FROM DOADOR WHERE CODIGO=?"), {g.doador}, &ok);
    if (!ok) {
        *erro = db->lastError();
        return false;
    }
    if ((bloqueado.toInt() != 0) != (g.bloqueado != 0))
        *lista << QStringLiteral("Bloquear doador para doações");
    const QVariant segmento =
        db->scalar(QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=?"), {g.doacao}, &ok);
    if (!ok) {
        *erro = db->lastError();
        return false;
    }
    if (segmento.toString().trimmed() != g.segmento.trimmed())
        *lista << QStringLiteral("Nr. Segmento");

    QStringList nomes;
    for (const char *c : colunasResultado)
        nomes << QLatin1String(c);
    const RecordsetPtr resultados = db->openRecordset(
        QStringLiteral("SELECT EXAME, %1 FROM SOROLOGIA_REAGENTE WHERE DOACAO=?").arg(nomes.join(QLatin1Char(','))),
        {g.doacao});
    if (!resultados) {
        *erro = db->lastError();
        return false;
    }
    QHash<int, QStringList> guardados;
    for (resultados->MoveFirst(); !resultados->Eof(); resultados->MoveNext()) {
        QStringList celulas;
        for (int c = 1; c <= 10; ++c)
            celulas << resultados->value(c).toString().trimmed();
        guardados.insert(resultados->value(0).toInt(), celulas);
    }
    for (const LinhaExame &l : g.exames) {
        if (l.espelho || (!guardados.contains(l.exame) && acao(l, rejeitam.contains(l.exame)) == Acao::Nenhuma))
            continue;
        const QStringList guardado = guardados.value(l.exame, QStringList(10));
        QStringList mudadas;
        for (int c = 0; c < 10; ++c) {
            const QString mostrado = l.celulas.value(c).trimmed();
            if (mostrado == guardado.value(c))
                continue;
            if (c == 0)
                mudadas << ConsultaBolsa::comoGuardado(guardado.value(0)) + QStringLiteral(" → ")
                               + ConsultaBolsa::comoGuardado(mostrado);
            else
                mudadas << QString::fromUtf8(nomesResultado[c]);
        }
        if (!mudadas.isEmpty())
            *lista << l.nome.trimmed() + QStringLiteral(" (") + mudadas.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return true;
}

// Every request that leaves the results stored judges them as stored, in
// its transaction: a reactive result without a cause is refused however it
// got there, and a test not done is typed before anyone checks the results.
bool julgaGuardado(DbConnection *db, const Gravacao &g, Pedido pedido, int causa, QString *recusa, bool *pedeCausa,
                   QString *perguntaCausa)
{
    Reagente reagente;
    if (!primeiroReagente(db, g.doacao, &reagente, recusa))
        return false;
    if (!reagente.exame.isEmpty() && causa <= 0) {
        if (pedeCausa)
            *pedeCausa = true;
        *recusa = msgReagenteSemCausa(reagente);
        return false;
    }
    if (!causaServe(db, g, causa, recusa, pedeCausa, perguntaCausa))
        return false;
    if (pedido != Pedido::Conferencia)
        return true;
    QStringList pendentes;
    if (!naoRealizados(db, g.doacao, &pendentes, recusa))
        return false;
    if (pendentes.isEmpty())
        return true;
    *recusa = msgConferenciaNaoRealizado(pendentes);
    return false;
}

// The conference's own writes, in the save's transaction: who checked, the
// phase it leads to and its history row; then the stored results judged.
bool assina(DbConnection *db, const Gravacao &g, const Estado &estado, int causa, QString *erro,
            QString *novaFaseEscrita, bool *pedeCausa, QString *perguntaCausa)
{
    auto desfaz = [&](const QString &texto) {
        db->RollbackTrans();
        if (erro)
            *erro = texto;
        return false;
    };
    const QString fase = novaFase(Pedido::Conferencia, estado.categoriaCph);
    if (!db->Execute(QStringLiteral("UPDATE DOACAO SET FASE=?, SOROLOGIA_CONFERENTE=? WHERE CODIGO=?"),
                     {fase, g.funcionario, g.doacao}))
        return desfaz(ErroBanco::paraUsuario(db->lastError()));
    if (!db->Execute(QLatin1String(sqlHistorico), {historico(Pedido::Conferencia, estado.fase), g.funcionario, g.doacao}))
        return desfaz(msgHistorico);
    QString recusa;
    if (!julgaGuardado(db, g, Pedido::Conferencia, causa, &recusa, pedeCausa, perguntaCausa))
        return desfaz(recusa);
    if (!db->CommitTrans())
        return desfaz(db->lastError());
    if (novaFaseEscrita)
        *novaFaseEscrita = fase;
    return true;
}

} // namespace

bool mudou(const LinhaExame &linha)
{
    if (linha.celula(2).trimmed() != linha.padrao.trimmed())
        return true;
    for (int coluna = 3; coluna <= 11; ++coluna)
        if (!linha.celula(coluna).trimmed().isEmpty())
            return true;
    return false;
}

Acao acao(const LinhaExame &linha, bool guardaComoMostrado)
{
    if (linha.espelho)
        return linha.reagente > 0 ? Acao::Exclui : Acao::Nenhuma;
    if (guardaComoMostrado) {
        if (linha.reagente > 0)
            return Acao::Atualiza;
        for (const QString &c : linha.celulas)
            if (!c.trimmed().isEmpty())
                return Acao::Insere;
        return Acao::Nenhuma;
    }
    if (mudou(linha))
        return linha.reagente > 0 ? Acao::Atualiza : Acao::Insere;
    return linha.reagente > 0 ? Acao::Exclui : Acao::Nenhuma;
}

bool cph(const QString &categoria)
{
    return categoria.startsWith(QLatin1String("CPH"));
}

QString novaFase(Pedido pedido, bool categoriaCph)
{
    switch (pedido) {
    case Pedido::Reabertura:
    case Pedido::Digitacao:
        return AguardandoConferencia;
    case Pedido::Envio:
        return categoriaCph ? AguardandoConferencia : Encerrada;
    case Pedido::Conferencia:
        return categoriaCph ? AguardandoColeta : AguardandoEnvio;
    }
    return AguardandoConferencia;
}

int historico(Pedido pedido, const QString &faseAnterior)
{
    switch (pedido) {
    case Pedido::Reabertura:
        return 6;
    case Pedido::Envio:
        return 18;
    case Pedido::Conferencia:
        return 9;
    case Pedido::Digitacao:
        break;
    }
    const bool digitada = faseAnterior == AguardandoConferencia || faseAnterior == AguardandoEnvio
                          || faseAnterior == Encerrada;
    return digitada ? 7 : 10;
}

int passos(DbConnection *db, int doacao)
{
    bool ok = false;
    const QVariant n = db ? db->scalar(QLatin1String(sqlPassos), {doacao}, &ok) : QVariant();
    return ok ? n.toInt() : -1;
}

bool ofereceConferencia(const Estado &estado, int funcionario)
{
    // A conference records its employee: a user without one cannot make it.
    if (funcionario <= 0)
        return false;
    // Typed by nobody known, it is nobody's to check: it is typed again.
    if (estado.fase == AguardandoConferencia)
        return estado.digitador > 0 && funcionario != estado.digitador;
    if (estado.fase == AguardandoHematocrito || estado.fase == AguardandoEnvio)
        return funcionario == estado.conferente;
    return false;
}

bool ofereceEnvio(const Estado &estado)
{
    // A donation the state system already took whole (reopened and checked
    // again) is offered the send too: it closes without a call.
    return !estado.categoriaCph && estado.fase == AguardandoEnvio;
}

QString recusa(Pedido pedido, const Estado &e, int funcionario, bool direitoReabrir)
{
    if (!e.categoriaCph && !e.processamentoFechado) {
        if (pedido == Pedido::Envio)
            return msgProcessamento
                   + QStringLiteral("Somente após o encerramento do processamento é possível enviar os dados!");
        return msgProcessamento
               + QStringLiteral("Somente após o encerramento do processamento é possível salvar a SOROLOGIA!");
    }
    switch (pedido) {
    case Pedido::Conferencia:
        if (funcionario <= 0)
            return msgSemFuncionario;
        if (e.fase == AguardandoConferencia && e.digitador <= 0)
            return QStringLiteral("A digitação desta doação não registrou quem a fez: os resultados precisam ser "
                                  "gravados de novo por um usuário ligado a um funcionário antes da conferência!");
        if (funcionario == e.digitador)
            return QStringLiteral("A conferência não pode ser registrada por quem digitou os resultados!");
        if (!ofereceConferencia(e, funcionario))
            return QStringLiteral("A conferência não pode ser registrada na fase ") + e.fase + QLatin1Char('!');
        return {};
    case Pedido::Envio:
        if (e.categoriaCph)
            return QStringLiteral("Doações da categoria CPH não são enviadas ao SHT!");
        if (!ofereceEnvio(e))
            return QStringLiteral("O envio ao SHT só é possível na fase Aguardando Envio SHT!");
        return {};
    case Pedido::Reabertura:
        if (!direitoReabrir)
            return QStringLiteral("Usuário sem permissão para liberar a gravação dos resultados!");
        if (e.fase != AguardandoEnvio && e.fase != Encerrada)
            return QStringLiteral("A liberação da gravação não é possível na fase ") + e.fase + QLatin1Char('!');
        if (funcionario <= 0)
            return msgSemFuncionario;
        return {};
    case Pedido::Digitacao:
        break;
    }
    if (e.fase == Encerrada)
        return QStringLiteral("A doação está encerrada: os resultados não podem ser alterados!");
    if (funcionario <= 0)
        return msgSemFuncionario;
    // Once typed, only the typist corrects the results before the
    // conference (typed by nobody known, whoever types them becomes the
    // typist); after it, only the reopening opens them again.
    if (e.fase == AguardandoConferencia && e.digitador > 0 && funcionario != e.digitador)
        return QStringLiteral("Os resultados aguardam a conferência: somente quem os digitou pode alterá-los!");
    if ((e.fase == AguardandoEnvio || e.fase == AguardandoHematocrito)
        && (ofereceConferencia(e, funcionario) || ofereceEnvio(e)))
        return QStringLiteral("Os resultados já foram conferidos: use a liberação da gravação para alterá-los!");
    return {};
}

bool primeiroReagente(DbConnection *db, int doacao, Reagente *reagente, QString *erro)
{
    *reagente = {};
    QList<Reagente> lista;
    if (!reagentes(db, doacao, &lista, erro))
        return false;
    if (!lista.isEmpty())
        *reagente = lista.first();
    return true;
}

bool naoRealizados(DbConnection *db, int doacao, QStringList *exames, QString *erro)
{
    exames->clear();
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT ") + ConsultaBolsa::nomeDoExame(QStringLiteral("E"))
            + QStringLiteral(" FROM EXAME E LEFT JOIN SOROLOGIA_REAGENTE SR ON SR.DOACAO=? AND SR.EXAME=E.CODIGO "
                             "WHERE SOROLOGIA_ESTADO_DOACAO(?, E.CODIGO, IIF(SR.CODIGO IS NULL, 0, 1), "
                             "SR.RESULTADO)=1 ORDER BY E.ORDEM, E.CODIGO"),
        {doacao, doacao});
    if (!rs) {
        if (erro)
            *erro = db->lastError();
        return false;
    }
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        exames->append(rs->value(0).toString());
    return true;
}

QString msgConferenciaNaoRealizado(const QStringList &exames)
{
    QStringList linhas;
    for (const QString &e : exames)
        linhas << RegraBolsa::textoPendente(e);
    return QStringLiteral("A conferência não pode ser registrada: um exame que rejeita a doação não foi realizado.\n")
           + linhas.join(QLatin1Char('\n'))
           + QStringLiteral("\nDigite o resultado de cada um antes da conferência.");
}

QString msgReagenteSemCausa(const Reagente &reagente)
{
    return QStringLiteral("Resultado reagente/inconclusivo em ") + reagente.exame
           + QStringLiteral(": escolha a causa da rejeição…\nResultado digitado: ") + reagente.resultado
           + QStringLiteral(".\nNenhum componente desta doação pode ser liberado, transfundido ou cedido.");
}

bool Grava(DbConnection *db, const Gravacao &g, QString *erro, QString *novaFaseEscrita, bool *pedeCausa,
           QString *perguntaCausa, QStringList *alteradas)
{
    if (pedeCausa)
        *pedeCausa = false;
    if (perguntaCausa)
        perguntaCausa->clear();
    if (alteradas)
        alteradas->clear();
    auto falha = [&](const QString &texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    if (!db || !g.rsDoacao || g.rsDoacao->Eof())
        return falha(QStringLiteral("Nenhuma doação carregada!"));

    if (!db->BeginTrans())
        return falha(db->lastError());
    auto desfaz = [&](const QString &texto) {
        db->RollbackTrans();
        return falha(texto);
    };

    // Read again under a lock: what was loaded may be stale, and of two
    // workstations saving the same donation the second waits for the first.
    const RecordsetPtr atual = db->openRecordset(
        QStringLiteral("SELECT FASE, DIGITADOR, SOROLOGIA_CONFERENTE, CATEGORIA FROM DOACAO WHERE CODIGO=? WITH LOCK"),
        {g.doacao});
    if (!atual) {
        const QString texto = db->lastError();
        if (ConflitoGravacao::perda(texto) != ConflitoGravacao::Perda::Alterado)
            return desfaz(texto);
        // Another workstation saved the donation since this transaction
        // began, or holds it still: what it wrote is read after the rollback.
        db->RollbackTrans();
        return falha(msgAlterada(db->scalar(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {g.doacao})
                                     .toString()));
    }
    if (atual->Eof())
        return desfaz(QStringLiteral("A doação não existe mais!"));
    Estado estado;
    estado.fase = atual->value(0).toString();
    estado.digitador = codigo(atual->value(1));
    estado.conferente = codigo(atual->value(2));
    estado.categoriaCph = cph(atual->value(3).toString());
    if (estado.fase != g.faseCarregada)
        return desfaz(msgAlterada(estado.fase));
    bool ok = false;
    // A step that kept the phase (a conference registered again) still
    // changes what the other request was judged on.
    if (g.passosCarregados >= 0) {
        const QVariant n = db->scalar(QLatin1String(sqlPassos), {g.doacao}, &ok);
        if (!ok)
            return desfaz(db->lastError());
        if (n.toInt() != g.passosCarregados)
            return desfaz(msgAlterada(estado.fase));
    }
    const QVariant horaFinal = db->scalar(
        QStringLiteral("SELECT PROCESSAMENTO.HORA_FINAL FROM DOACAO LEFT JOIN PROCESSAMENTO ON "
                       "PROCESSAMENTO.DOACAO=DOACAO.CODIGO WHERE DOACAO.CODIGO=?"),
        {g.doacao}, &ok);
    if (!ok)
        return desfaz(db->lastError());
    estado.processamentoFechado = !horaFinal.isNull();
    const QString motivo = recusa(g.pedido, estado, g.funcionario, g.direitoReabrir);
    if (!motivo.isEmpty())
        return desfaz(motivo);

    Recordset &rs = *g.rsDoacao;
    const int causa = codigo(rs.value(QStringLiteral("CAUSA_REJEICAO")));
    QString erroLeitura;
    QSet<int> comoMostrados;
    if (!rejeitamAtivos(db, &comoMostrados, &erroLeitura))
        return desfaz(erroLeitura);
    Pedido pedido = g.pedido;
    // A conference signs what the typist stored, and nothing else: what the
    // window would change is no sign-off but a typing of whoever changed it,
    // which another person confers.
    if (pedido == Pedido::Conferencia) {
        QStringList lista;
        if (!diferencas(db, g, comoMostrados, &lista, &erroLeitura))
            return desfaz(erroLeitura);
        if (lista.isEmpty())
            return assina(db, g, estado, causa, erro, novaFaseEscrita, pedeCausa, perguntaCausa);
        pedido = Pedido::Digitacao;
        if (alteradas)
            *alteradas = lista;
    }

    const QString fase = novaFase(pedido, estado.categoriaCph);
    // Whatever the window let through: a collected donation keeps its date.
    if (rs.fieldIndex(QStringLiteral("DATA")) >= 0) {
        const QString data = DataDoacao::recusa(*db, g.doacao, rs.value(QStringLiteral("DATA")));
        if (!data.isEmpty())
            return desfaz(data);
    }
    rs.setValue(QStringLiteral("FASE"), fase);
    // The people are who is logged in at each step, never a name picked.
    switch (pedido) {
    case Pedido::Digitacao:
    case Pedido::Reabertura:
        // New results: whatever was checked before is checked again.
        rs.setValue(QStringLiteral("DIGITADOR"), funcionarioOuNulo(g.funcionario));
        rs.setValue(QStringLiteral("SOROLOGIA_CONFERENTE"), QVariant());
        break;
    case Pedido::Conferencia:
        break;
    case Pedido::Envio:
        rs.setValue(QStringLiteral("SOROLOGIA_CONFERENTE2"), funcionarioOuNulo(g.funcionario));
        break;
    }
    if (causa > 0) {
        const QVariant sht = db->scalar(QStringLiteral("SELECT CODIGO_SHT FROM CAUSA_REJEICAO WHERE CODIGO=?"),
                                        {causa}, &ok);
        if (!ok)
            return desfaz(db->lastError());
        if (sht.toString().trimmed() == QLatin1String("93"))
            rs.setValue(QStringLiteral("AUTO_EXCLUSAO"), QStringLiteral("Sim"));
    }
    if (!rs.UpdateBatch())
        return desfaz(rs.lastError());

    if (!db->Execute(QStringLiteral("UPDATE DOADOR SET BLOQUEADO=? WHERE CODIGO=?"),
                     {g.bloqueado ? 1 : 0, g.doador}))
        return desfaz(QStringLiteral("Não foi possível BLOQUEAR o doador!"));
    if (!db->Execute(QStringLiteral("UPDATE COLETA SET SEGMENTO_BOLSA=? WHERE DOACAO=?"),
                     {g.segmento.trimmed(), g.doacao}))
        return desfaz(QStringLiteral("Não foi possível atualizar o Segmento da Bolsa!"));

    for (const LinhaExame &l : g.exames) {
        // An empty cell is an empty result: the columns take no NULL.
        QVariantList valores;
        for (int coluna = 2; coluna <= 11; ++coluna) {
            const QString celula = l.celula(coluna).trimmed();
            valores << (celula.isNull() ? QStringLiteral("") : celula);
        }
        bool escrito = true;
        switch (acao(l, comoMostrados.contains(l.exame))) {
        case Acao::Nenhuma:
            break;
        case Acao::Exclui:
            escrito = db->Execute(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE CODIGO=?"), {l.reagente});
            break;
        case Acao::Insere: {
            QStringList nomes;
            for (const char *c : colunasResultado)
                nomes << QLatin1String(c);
            escrito = db->Execute(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO,EXAME,%1) "
                                                 "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)")
                                      .arg(nomes.join(QLatin1Char(','))),
                                  QVariantList{g.doacao, l.exame} + valores);
            break;
        }
        case Acao::Atualiza: {
            QStringList sets;
            for (const char *c : colunasResultado)
                sets << QLatin1String(c) + QStringLiteral("=?");
            escrito = db->Execute(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET %1 WHERE CODIGO=?")
                                      .arg(sets.join(QLatin1Char(','))),
                                  valores + QVariantList{l.reagente});
            break;
        }
        }
        if (!escrito) {
            // The database's own refusal of the text (a character it does
            // not take) says what to do; any other failure is the save's.
            const QString texto = db->lastError();
            if (texto.contains(QLatin1String("E_SOROLOGIA")))
                return desfaz(ErroBanco::paraUsuario(texto));
            return desfaz(QStringLiteral("Não foi possível registrar sorologia do exame:") + l.nome + QLatin1Char('\n'));
        }
    }

    // A send is recorded once the state system has taken the donation
    // (registraEnvio), never before the call that may fail.
    if (g.funcionario > 0 && pedido != Pedido::Envio
        && !db->Execute(QLatin1String(sqlHistorico), {historico(pedido, estado.fase), g.funcionario, g.doacao}))
        return desfaz(msgHistorico);

    if (!julgaGuardado(db, g, pedido, causa, &erroLeitura, pedeCausa, perguntaCausa))
        return desfaz(erroLeitura);

    // The card rule reads the results just written, in this transaction.
    const bool carteira = ResultadosLiberamCarteira(g.doacao);
    if (fase == Encerrada && !carteira
        && !db->Execute(QStringLiteral("UPDATE DOACAO SET ENVIAR_CARTA='Sim' WHERE ENVIAR_CARTA IS NULL AND CODIGO=?"),
                        {g.doacao}))
        return desfaz(QStringLiteral("Não foi possível atualizar Doação para Enviar Carta !"));

    if (!db->CommitTrans())
        return desfaz(db->lastError());
    if (novaFaseEscrita)
        *novaFaseEscrita = fase;
    return true;
}

bool reagentes(DbConnection *db, int doacao, QList<Reagente> *lista, QString *erro)
{
    lista->clear();
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT ") + ConsultaBolsa::nomeDoExame(QStringLiteral("E"))
            + QStringLiteral(", SR.RESULTADO FROM SOROLOGIA_REAGENTE SR INNER JOIN EXAME E ON E.CODIGO=SR.EXAME "
                             "WHERE SR.DOACAO=? AND SOROLOGIA_ESTADO(E.CODIGO, 1, SR.RESULTADO)=2 "
                             "ORDER BY E.ORDEM, E.CODIGO, SR.CODIGO"),
        {doacao});
    if (!rs) {
        if (erro)
            *erro = db->lastError();
        return false;
    }
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        lista->append({rs->value(0).toString(), ConsultaBolsa::comoGuardado(rs->value(1).toString())});
    return true;
}

QString listaReagentes(const QList<Reagente> &lista)
{
    QStringList partes;
    for (const Reagente &r : lista)
        partes << r.exame + QStringLiteral(" (") + r.resultado + QLatin1Char(')');
    return partes.join(QStringLiteral(", "));
}

QString msgAutoExclusao(const Reagente &reagente)
{
    return QStringLiteral("Resultado reagente/inconclusivo em ") + reagente.exame
           + QStringLiteral(": a auto-exclusão não é causa de um resultado da sorologia, escolha a causa da "
                            "rejeição desse resultado…\nResultado digitado: ")
           + reagente.resultado + QLatin1Char('.');
}

bool autoExclusaoDoMostrado(DbConnection *db, int causa, const QList<LinhaExame> &exames, QString *recusa,
                            QString *erro)
{
    recusa->clear();
    if (causa <= 0)
        return true;
    bool ok = false;
    const QVariant sht =
        db->scalar(QStringLiteral("SELECT TRIM(CODIGO_SHT) FROM CAUSA_REJEICAO WHERE CODIGO=?"), {causa}, &ok);
    if (!ok) {
        if (erro)
            *erro = db->lastError();
        return false;
    }
    if (sht.toString() != QLatin1String("93"))
        return true;
    QStringList casos;
    QVariantList valores;
    QHash<int, QString> mostrados;
    for (const LinhaExame &l : exames) {
        const QString celula = l.celula(2).trimmed();
        if (l.espelho || celula.isEmpty())
            continue;
        casos << QStringLiteral("(E.CODIGO=? AND SOROLOGIA_ESTADO(E.CODIGO, 1, CAST(? AS VARCHAR(80)))=2)");
        valores << l.exame << celula;
        mostrados.insert(l.exame, celula);
    }
    if (casos.isEmpty())
        return true;
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT FIRST 1 E.CODIGO, ") + ConsultaBolsa::nomeDoExame(QStringLiteral("E"))
            + QStringLiteral(" FROM EXAME E WHERE ") + casos.join(QStringLiteral(" OR "))
            + QStringLiteral(" ORDER BY E.ORDEM, E.CODIGO"),
        valores);
    if (!rs) {
        if (erro)
            *erro = db->lastError();
        return false;
    }
    if (!rs->Eof()) {
        rs->MoveFirst();
        *recusa = msgAutoExclusao(
            {rs->value(1).toString(), ConsultaBolsa::comoGuardado(mostrados.value(rs->value(0).toInt()))});
    }
    return true;
}

bool julgaCausa(DbConnection *db, int doacao, int causa, CausaDoReagente *juizo, QString *erro)
{
    *juizo = {};
    if (causa <= 0)
        return true;
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT TRIM(DESCRICAO), TRIM(GRUPO), TRIM(CODIGO_SHT) FROM CAUSA_REJEICAO WHERE CODIGO=?"),
        {causa});
    if (!rs) {
        if (erro)
            *erro = db->lastError();
        return false;
    }
    if (rs->Eof())
        return true;
    rs->MoveFirst();
    const QString descricao = rs->value(0).toString();
    const bool autoExclusao = rs->value(2).toString() == QLatin1String("93");
    if (!autoExclusao && rs->value(1).toString() != QLatin1String("Sorologia"))
        return true;
    QList<Reagente> lista;
    if (!reagentes(db, doacao, &lista, erro))
        return false;
    if (autoExclusao) {
        // The donor's own word is no finding of the laboratory's: the state
        // system and the reports must receive the result's cause.
        if (!lista.isEmpty()) {
            juizo->juizo = CausaDoReagente::Juizo::Recusada;
            juizo->texto = msgAutoExclusao(lista.first());
        }
        return true;
    }
    const RecordsetPtr exames =
        db->openRecordset(QStringLiteral("SELECT TRIM(DESCRICAO) FROM EXAME WHERE TRIM(DESCRICAO)<>'' "
                                         "ORDER BY ORDEM, CODIGO"));
    if (!exames) {
        if (erro)
            *erro = db->lastError();
        return false;
    }
    QStringList nomeados;
    for (exames->MoveFirst(); !exames->Eof(); exames->MoveNext()) {
        const QString nome = exames->value(0).toString();
        if (nomeia(descricao, nome) && !nomeados.contains(nome, Qt::CaseInsensitive))
            nomeados << nome;
    }
    if (nomeados.isEmpty())
        return true;
    for (const Reagente &r : lista)
        if (nomeados.contains(r.exame, Qt::CaseInsensitive))
            return true;
    const QString nomes = nomeados.join(QStringLiteral(" e "));
    juizo->juizo = CausaDoReagente::Juizo::Pergunta;
    juizo->texto = QStringLiteral("A causa da rejeição escolhida, \"") + descricao + QStringLiteral("\", é de ")
                   + nomes
                   + (lista.isEmpty()
                          ? QStringLiteral(", mas esta doação não tem resultado reagente/inconclusivo de ") + nomes
                          : QStringLiteral(", mas o resultado reagente/inconclusivo desta doação é de ")
                                + listaReagentes(lista))
                   + QStringLiteral(".\n\nConfirma essa causa?");
    return true;
}

bool registraEnvio(DbConnection *db, int doacao, int funcionario, QString *erro)
{
    if (funcionario <= 0)
        return true;
    if (db->Execute(QLatin1String(sqlHistorico), {historico(Pedido::Envio, Encerrada), funcionario, doacao}))
        return true;
    if (erro)
        *erro = msgHistorico;
    return false;
}

} // namespace Sorologia

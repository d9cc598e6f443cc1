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

// The exams in use (ativos) and those of them that reject (rejeitam),
// read in the save's transaction. A row of an exam in use that the grid
// shows is stored as shown, its default included, and never deleted for
// equalling it: every reader reads the same for it, and of an exam that
// rejects a missing row is a test not done.
bool examesAtivos(DbConnection *db, QSet<int> *ativos, QSet<int> *rejeitam, QString *erro)
{
    ativos->clear();
    rejeitam->clear();
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT CODIGO, COALESCE(BLOQUEIA_CARTEIRA,0) FROM EXAME WHERE SITUACAO='Ativo'"));
    if (!rs) {
        *erro = db->lastError();
        return false;
    }
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        ativos->insert(rs->value(0).toInt());
        if (rs->value(1).toInt() != 0)
            rejeitam->insert(rs->value(0).toInt());
    }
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

// A result row as a box names it: its result, or that there is none.
QString comoLinha(const QStringList *celulas)
{
    return celulas ? ConsultaBolsa::comoGuardado(celulas->value(0).trimmed()) : QStringLiteral("sem resultado");
}

bool linhasDiferem(const QStringList *a, const QStringList *b)
{
    if (!a || !b)
        return a != b;
    for (int c = 0; c < 10; ++c)
        if (a->value(c).trimmed() != b->value(c).trimmed())
            return true;
    return false;
}

// How a row changed from antes to depois (null: no row), in the window's
// words: "HIV (NEG → POS)", "HIV (DO, Laudo)", "HIV (NEG → sem resultado)".
QString mudancaDaLinha(const QString &exame, const QStringList *antes, const QStringList *depois)
{
    QStringList partes;
    for (int c = 0; c < 10; ++c) {
        const bool difere = !antes || !depois || antes->value(c).trimmed() != depois->value(c).trimmed();
        if (!difere)
            continue;
        if (c == 0)
            partes << comoLinha(antes) + QStringLiteral(" → ") + comoLinha(depois);
        else if (antes && depois)
            partes << QString::fromUtf8(nomesResultado[c]);
    }
    return exame.trimmed() + QStringLiteral(" (") + partes.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The donor's block and the bag's segment as stored, read in the save's
// transaction.
struct Guardado
{
    int bloqueado = 0;
    bool coleta = false;
    QString segmento;
};

// Reads one value for the comparison, under a lock when the save will write
// it (trava): false with the database's text in erro; *preso when another
// transaction changed or holds the row (it differs from what was loaded).
bool leCompartilhado(DbConnection *db, const QString &sql, int chave, bool trava, QVariant *valor, bool *achado,
                     bool *preso, QString *erro)
{
    *preso = false;
    const RecordsetPtr rs = db->openRecordset(sql + (trava ? QStringLiteral(" WITH LOCK") : QString()), {chave});
    if (!rs) {
        *erro = db->lastError();
        *preso = ConflitoGravacao::perda(*erro) == ConflitoGravacao::Perda::Alterado;
        return *preso;
    }
    *achado = !rs->Eof();
    if (*achado) {
        rs->MoveFirst();
        *valor = rs->value(0);
    }
    return true;
}

// What differs from what is stored, read in the save's transaction, in the
// window's words: from what the window loaded (g.carga) and, with mostrado,
// from what it shows. The donation's fields the typist saves, the donor's
// block and the bag's segment (read under a lock when the save will write
// them: travaDoador, travaColeta; what they hold lands in guardado), and
// the grid's results (a row the grid shows without a stored one differs
// when the save would write it; rejeitam: the active exams that reject).
bool mudancas(DbConnection *db, const Gravacao &g, bool mostrado, bool travaDoador, bool travaColeta,
              const QSet<int> &rejeitam, QStringList *lista, Guardado *guardado, QString *erro)
{
    lista->clear();
    const Recordset &rs = *g.rsDoacao;
    const Carga &carga = g.carga;
    QStringList colunas;
    for (const CampoDigitado &c : camposDigitados)
        colunas << QLatin1String(c.coluna);
    const RecordsetPtr doacao = db->openRecordset(
        QStringLiteral("SELECT %1 FROM DOACAO WHERE CODIGO=?").arg(colunas.join(QLatin1Char(','))), {g.doacao});
    if (!doacao || doacao->Eof()) {
        *erro = doacao ? QStringLiteral("A doação não existe mais!") : db->lastError();
        return false;
    }
    doacao->MoveFirst();
    for (int i = 0; i < colunas.size(); ++i) {
        const CampoDigitado &c = camposDigitados[i];
        const QVariant agora = doacao->value(i);
        const bool mudou = carga.lida && carga.doacao.contains(colunas[i])
                           && !mesmoValor(carga.doacao.value(colunas[i]), agora, c.zeroVazio);
        const bool difere = mostrado && rs.fieldIndex(colunas[i]) >= 0
                            && !mesmoValor(rs.value(colunas[i]), agora, c.zeroVazio);
        if (mudou || difere)
            *lista << QString::fromUtf8(c.nome);
    }

    QVariant valor;
    bool achado = false, preso = false;
    if (!leCompartilhado(db, QStringLiteral("SELECT BLOQUEADO FROM DOADOR WHERE CODIGO=?"), g.doador, travaDoador,
                         &valor, &achado, &preso, erro))
        return false;
    guardado->bloqueado = achado && codigo(valor) != 0 ? 1 : 0;
    if (preso || (carga.lida && guardado->bloqueado != (carga.bloqueado ? 1 : 0))
        || (mostrado && guardado->bloqueado != (g.bloqueado ? 1 : 0)))
        *lista << QStringLiteral("Bloquear doador para doações");
    valor.clear();
    if (!leCompartilhado(db, QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=?"), g.doacao,
                         travaColeta, &valor, &guardado->coleta, &preso, erro))
        return false;
    guardado->segmento = valor.toString().trimmed();
    if (preso || (carga.lida && guardado->segmento != carga.segmento.trimmed())
        || (mostrado && guardado->segmento != g.segmento.trimmed()))
        *lista << QStringLiteral("Segmento");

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
        if (l.espelho)
            continue;
        const auto linha = guardados.constFind(l.exame);
        const QStringList *agora = linha == guardados.cend() ? nullptr : &*linha;
        if (carga.lida) {
            const auto lida = carga.resultados.constFind(l.exame);
            const QStringList *antes = lida == carga.resultados.cend() ? nullptr : &*lida;
            if (linhasDiferem(antes, agora)) {
                *lista << mudancaDaLinha(l.nome, antes, agora);
                continue;
            }
        }
        if (!mostrado || (!agora && acao(l, rejeitam.contains(l.exame)) == Acao::Nenhuma))
            continue;
        QStringList mostradas;
        for (int c = 0; c < 10; ++c)
            mostradas << l.celulas.value(c).trimmed();
        if (!agora || linhasDiferem(&mostradas, agora))
            *lista << mudancaDaLinha(l.nome, &mostradas, agora);
    }
    return true;
}

// The refusal of a save over what changed since its window loaded it.
QString msgMudou(Pedido pedido, const QStringList &lista, const QString &faseAtual)
{
    const QString texto = QStringLiteral("Desde que esta janela carregou a doação, foi alterado: ")
                          + lista.join(QStringLiteral("; "))
                          + (faseAtual.isEmpty() ? QString() : QStringLiteral(" (fase atual: ") + faseAtual + QLatin1Char(')'))
                          + QStringLiteral(".\n");
    switch (pedido) {
    case Pedido::Conferencia:
        return texto + QStringLiteral("A conferência não foi registrada: a janela mostra agora o que está gravado, para "
                                      "ser conferido de novo.");
    case Pedido::Envio:
        return texto + QStringLiteral("Nada foi enviado: a janela mostra agora o que está gravado, para ser conferido "
                                      "antes do envio.");
    case Pedido::Digitacao:
    case Pedido::Reabertura:
        break;
    }
    return texto + QStringLiteral("Nada foi gravado: carregue a doação novamente antes de gravar (o que foi digitado "
                                  "continua nesta janela).");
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

// The send's own writes, in the save's transaction: who sends and the phase
// it leads to (its history row waits for the state system); the
// self-exclusion mark the stored cause implies, and the letter a closed
// donation whose card is refused asks. Nothing the typist stored.
bool registraEnvioNaFase(DbConnection *db, const Gravacao &g, const Estado &estado, int causa, QString *erro,
                         QString *novaFaseEscrita, bool *pedeCausa, QString *perguntaCausa)
{
    auto desfaz = [&](const QString &texto) {
        db->RollbackTrans();
        if (erro)
            *erro = texto;
        return false;
    };
    const QString fase = novaFase(Pedido::Envio, estado.categoriaCph);
    if (!db->Execute(QStringLiteral("UPDATE DOACAO SET FASE=?, SOROLOGIA_CONFERENTE2=? WHERE CODIGO=?"),
                     {fase, funcionarioOuNulo(g.funcionario), g.doacao}))
        return desfaz(ErroBanco::paraUsuario(db->lastError()));
    bool ok = false;
    if (causa > 0) {
        const QVariant sht = db->scalar(QStringLiteral("SELECT TRIM(CODIGO_SHT) FROM CAUSA_REJEICAO WHERE CODIGO=?"),
                                        {causa}, &ok);
        if (!ok)
            return desfaz(db->lastError());
        if (sht.toString() == QLatin1String("93")
            && !db->Execute(QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO='Sim' WHERE CODIGO=? AND "
                                           "AUTO_EXCLUSAO IS DISTINCT FROM 'Sim'"),
                            {g.doacao}))
            return desfaz(ErroBanco::paraUsuario(db->lastError()));
    }
    QString recusa;
    if (!julgaGuardado(db, g, Pedido::Envio, causa, &recusa, pedeCausa, perguntaCausa))
        return desfaz(recusa);
    if (fase == Encerrada && !ResultadosLiberamCarteira(g.doacao)
        && !db->Execute(QStringLiteral("UPDATE DOACAO SET ENVIAR_CARTA='Sim' WHERE ENVIAR_CARTA IS NULL AND CODIGO=?"),
                        {g.doacao}))
        return desfaz(QStringLiteral("Não foi possível atualizar Doação para Enviar Carta !"));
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
    if (linha.semResultado && linha.reagente <= 0)
        return Acao::Nenhuma;
    if (guardaComoMostrado) {
        // Emptied, an exam with a default is stored empty: no row would
        // read as its default.
        if (linha.reagente > 0 || !linha.padrao.trimmed().isEmpty())
            return linha.reagente > 0 ? Acao::Atualiza : Acao::Insere;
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
    return digitada ? 10 : 7;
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
        QStringLiteral("SELECT FASE, DIGITADOR, SOROLOGIA_CONFERENTE, CATEGORIA, CAUSA_REJEICAO FROM DOACAO "
                       "WHERE CODIGO=? WITH LOCK"),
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
    atual->MoveFirst();
    Estado estado;
    estado.fase = atual->value(0).toString();
    estado.digitador = codigo(atual->value(1));
    estado.conferente = codigo(atual->value(2));
    estado.categoriaCph = cph(atual->value(3).toString());
    const int causaGuardada = codigo(atual->value(4));

    Recordset &rs = *g.rsDoacao;
    // Whatever the window let through: a collected donation keeps its date.
    if (rs.fieldIndex(QStringLiteral("DATA")) >= 0) {
        const QString data = DataDoacao::recusa(*db, g.doacao, rs.value(QStringLiteral("DATA")));
        if (!data.isEmpty())
            return desfaz(data);
    }

    // What the save would write over, or sign, or send, is what the window
    // loaded and shows: anything stored since is named, and nothing written.
    // The donor's block and the bag's segment are shared with other windows:
    // a typing writes them only when its window changed them, and holds them
    // meanwhile.
    const bool digitacao = g.pedido == Pedido::Digitacao || g.pedido == Pedido::Reabertura;
    const bool mexeuBloqueio = digitacao && (!g.carga.lida || (g.bloqueado != 0) != (g.carga.bloqueado != 0));
    const bool mexeuSegmento = digitacao && (!g.carga.lida || g.segmento.trimmed() != g.carga.segmento.trimmed());
    QString erroLeitura;
    QSet<int> ativos, rejeitam;
    if (!examesAtivos(db, &ativos, &rejeitam, &erroLeitura))
        return desfaz(erroLeitura);
    QStringList lista;
    Guardado guardado;
    if (!mudancas(db, g, !digitacao, mexeuBloqueio, mexeuSegmento, rejeitam, &lista, &guardado, &erroLeitura))
        return desfaz(erroLeitura);
    const bool faseMudou = estado.fase != g.faseCarregada;
    if (!lista.isEmpty()) {
        if (alteradas)
            *alteradas = lista;
        return desfaz(msgMudou(g.pedido, lista, faseMudou ? estado.fase : QString()));
    }
    if (faseMudou)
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

    // A conference signs what the typist stored and a send sends it: each
    // writes its own step, and nothing else.
    if (g.pedido == Pedido::Conferencia)
        return assina(db, g, estado, causaGuardada, erro, novaFaseEscrita, pedeCausa, perguntaCausa);
    if (g.pedido == Pedido::Envio)
        return registraEnvioNaFase(db, g, estado, causaGuardada, erro, novaFaseEscrita, pedeCausa, perguntaCausa);

    const Pedido pedido = g.pedido;
    const int causa = codigo(rs.value(QStringLiteral("CAUSA_REJEICAO")));
    const QString fase = novaFase(pedido, estado.categoriaCph);
    rs.setValue(QStringLiteral("FASE"), fase);
    // The people are who is logged in at each step, never a name picked.
    // New results: whatever was checked before is checked again.
    rs.setValue(QStringLiteral("DIGITADOR"), funcionarioOuNulo(g.funcionario));
    rs.setValue(QStringLiteral("SOROLOGIA_CONFERENTE"), QVariant());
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

    if (mexeuBloqueio && (g.bloqueado != 0) != (guardado.bloqueado != 0)
        && !db->Execute(QStringLiteral("UPDATE DOADOR SET BLOQUEADO=? WHERE CODIGO=?"),
                        {g.bloqueado ? 1 : 0, g.doador}))
        return desfaz(QStringLiteral("Não foi possível BLOQUEAR o doador!"));
    if (mexeuSegmento && guardado.coleta && g.segmento.trimmed() != guardado.segmento
        && !db->Execute(QStringLiteral("UPDATE COLETA SET SEGMENTO_BOLSA=? WHERE DOACAO=?"),
                        {g.segmento.trimmed(), g.doacao}))
        return desfaz(QStringLiteral("Não foi possível atualizar o Segmento!"));

    for (const LinhaExame &l : g.exames) {
        // An empty cell is an empty result: the columns take no NULL.
        QVariantList valores;
        for (int coluna = 2; coluna <= 11; ++coluna) {
            const QString celula = l.celula(coluna).trimmed();
            valores << (celula.isNull() ? QStringLiteral("") : celula);
        }
        bool escrito = true;
        switch (acao(l, ativos.contains(l.exame))) {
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

    if (g.funcionario > 0
        && !db->Execute(QLatin1String(sqlHistorico), {historico(pedido, estado.fase), g.funcionario, g.doacao}))
        return desfaz(msgHistorico);

    if (!julgaGuardado(db, g, pedido, causa, &erroLeitura, pedeCausa, perguntaCausa))
        return desfaz(erroLeitura);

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
           + QStringLiteral(": a autoexclusão não é causa de um resultado da sorologia, escolha a causa da "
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

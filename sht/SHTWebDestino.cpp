// The destination send of SHTWeb: where a bag (or a pool) went.
#include "sht/SHTWeb.h"

#include "platform/db/DbConnection.h"
#include "platform/json/Json.h"
#include "sht/SHTWebInterno.h"

#include <QDate>
#include <QTime>

#include <cmath>

using namespace ShtInterno;

namespace {

// iCodigo in this send is a CODIGO of BOLSA_MOVIMENTO_BOLSA_ESTOQUE, so that is the key column
// named here, where the donation and production sends name DOACAO. enviarDestino hands this one
// value to both erroEnvio and trataRecusa.
SHTWeb::Envio envioDestino()
{
    SHTWeb::Envio e;
    e.titulo = QStringLiteral("Envio de Destino de dados da Bolsa");
    e.rotuloFalha = QStringLiteral("Falha no envio do destino: ");
    e.rotuloGravado = QStringLiteral("Não foi possível enviar dados do DESTINO!");
    e.separador = QStringLiteral(" - ");
    e.colunaChave = QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE");
    e.erroFalha = 2;
    e.erroRecusa = 2;
    return e;
}

// The kinds of destination that shape the body. Nenhum stands for a module text that matches none
// of the others, and corpoDestino refuses it before running a query.
enum class Modo { Transfusao, CedenciaTransfusao, CedenciaDevolucao, Inutilizacao, Nenhum };

// The match is exact, case included, so an empty or differently spelled module gives Nenhum.
// corpoDestino and enviarDestino both read mModulo through here, which keeps the body sent and the
// rows marked in agreement.
Modo modoDe(const QString &modulo)
{
    if (modulo == QLatin1String("Transfusao"))
        return Modo::Transfusao;
    if (modulo == QLatin1String("Cedencia/Transfusao"))
        return Modo::CedenciaTransfusao;
    if (modulo == QLatin1String("Cedencia/Devolucao"))
        return Modo::CedenciaDevolucao;
    if (modulo == QLatin1String("Inutilizacao"))
        return Modo::Inutilizacao;
    return Modo::Nenhum;
}

// Flags travel as the texts "True" and "False", not as JSON booleans. Callers send texto({}) for a
// flag that does not apply, so "no" and "not applicable" stay apart.
JsonValue logico(bool valor)
{
    return JsonValue::string(valor ? QStringLiteral("True") : QStringLiteral("False"));
}

/** An answered code as stored: an empty one stays an empty text, never
 *  NULL, so the batch window still tells a cession whose transfusion is to
 *  follow (blank recipient code) from a bag never sent (NULL). */
QString textoGravado(const JsonValue &valor)
{
    const QString t = valor.text();
    // The test is isNull, not isEmpty, because QString tells the two apart: the literal is empty
    // but not null.
    return t.isNull() ? QStringLiteral("") : t;
}

/** Whole years between birth and day, a birthday counting as reached. */
int idade(const QDate &nascimento, const QDate &dia)
{
    qint64 dias = nascimento.daysTo(dia);
    // Without the extra days a birthday can fall just short of a whole year: 01/03/2001 to
    // 01/03/2002 is 365 days, and 365 / 365.25 floors to 0. With them it is 389 / 365.25, about
    // 1.07, which floors to 1.
    if (nascimento.day() == dia.day() && nascimento.month() == dia.month())
        dias += 24;
    return int(std::floor(double(dias) / 365.25));
}

// Bag types that count as aliquots once their processing shows more than one unit. The texts must
// equal DOACAO.TIPO_BOLSA exactly.
const QStringList kTiposUmComponente{QStringLiteral("Stem Cell"), QStringLiteral("Plaquetaferese"),
                                     QStringLiteral("Plasmaferese")};

} // namespace

// Builds the whole body for movement line iCodigo and only reads from the database. The first gap
// found returns false with the reason in erro; destino is assigned after the last check, so a
// failed call leaves it untouched. Besides iCodigo, the result depends on mModulo, mPool, mAgencia
// and mCodigoAgencia, which must be set beforehand.
bool SHTWeb::corpoDestino(int iCodigo, JsonValue &destino, QString &erro)
{
    const Modo modo = modoDe(mModulo);
    DbConnection *db = banco();
    if (modo == Modo::Nenhum) {
        erro = QStringLiteral("Destino desconhecido: \"%1\".").arg(mModulo);
        return false;
    }
    if (!db) {
        erro = QStringLiteral("Sem conexão com o banco de dados.");
        return false;
    }
    const bool transfusao = modo == Modo::Transfusao || modo == Modo::CedenciaTransfusao;
    // A pool groups bags for the two transfusion kinds only. For a return or a discard mPool does
    // not widen the queries and is merely copied as text into the "pool" field.
    const bool comPool = transfusao && !mPool.isEmpty();
    bool poolOk = true;
    // poolOk starts true so that a send without a pool passes the next test. With a pool, a text
    // such as "12A" fails the conversion and is refused instead of being searched as pool 0.
    const qlonglong pool = comPool ? mPool.toLongLong(&poolOk) : 0;
    if (!poolOk) {
        erro = QStringLiteral("Pool inválido: \"%1\".").arg(mPool);
        return false;
    }

    // The registers a movement names are read by subqueries; which of them
    // must exist depends on the kind of destination.
    const RecordsetPtr rm = db->openRecordset(QStringLiteral(
        "SELECT BM.DATA, BM.HORA_TERMINO, BMBE.BENEFICIAMENTO, BMBE.REACAO_TRANSFUSIONAL, BMBE.BOLSA_ESTOQUE, "
        "BM.CODIGO AS MOVIMENTO, BM.PAI, BM.BANCO_SANGUE, DE.CODIGO_WSHT, "
        "(SELECT AG.CODIGO_SHT FROM AGENCIA AG WHERE AG.CODIGO = BM.AGENCIA) AS AGENCIA_SHT, "
        "(SELECT COUNT(*) FROM AGENCIA AG WHERE AG.CODIGO = BM.AGENCIA) AS TEM_AGENCIA, "
        "(SELECT CV.CODIGO_SHT FROM CONVENIO CV WHERE CV.CODIGO = BM.CONVENIO) AS CONVENIO_SHT, "
        "(SELECT COUNT(*) FROM CONVENIO CV WHERE CV.CODIGO = BM.CONVENIO) AS TEM_CONVENIO, "
        "(SELECT MI.CODIGO_SHT FROM MOTIVO_INUTILIZACAO MI WHERE MI.CODIGO = BM.MOTIVO_INUTILIZACAO) AS MOTIVO_SHT, "
        "(SELECT COUNT(*) FROM MOTIVO_INUTILIZACAO MI WHERE MI.CODIGO = BM.MOTIVO_INUTILIZACAO) AS TEM_MOTIVO "
        "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMBE "
        "INNER JOIN BOLSA_MOVIMENTO BM ON BM.CODIGO = BMBE.BOLSA_MOVIMENTO "
        "INNER JOIN DESTINO DE ON DE.CODIGO = BM.DESTINO WHERE BMBE.CODIGO = ?"),
        {iCodigo});
    // The COUNT columns tell a register that does not exist from one whose CODIGO_SHT is blank:
    // only the first stops the send. A transfusion needs agency and CONVENIO, a cession for
    // transfusion the agency, a discard its reason, and a return none of the three.
    const bool faltaRegistro =
        rm && !rm->Eof()
        && ((transfusao && rm->value(QStringLiteral("TEM_AGENCIA")).toInt() == 0)
            || (modo == Modo::Transfusao && rm->value(QStringLiteral("TEM_CONVENIO")).toInt() == 0)
            || (modo == Modo::Inutilizacao && rm->value(QStringLiteral("TEM_MOTIVO")).toInt() == 0));
    // A null recordset is a failed query and reports the database's error. No row, which also
    // happens when the movement's DESTINO has no register, is reported as an incomplete movement.
    if (!rm || rm->Eof() || faltaRegistro) {
        erro = rm ? QStringLiteral("Movimento da bolsa %1 incompleto para envio.").arg(iCodigo) : db->lastError();
        return false;
    }
    const QVariant diaValor = rm->value(QStringLiteral("DATA"));
    if (diaValor.isNull()) {
        erro = QStringLiteral("Movimento da bolsa %1 sem data.").arg(iCodigo);
        return false;
    }
    const QDate dia = diaValor.toDate();
    const QVariant horaValor = rm->value(QStringLiteral("HORA_TERMINO"));
    // A movement of 5 March 2024 ending at 14:30 gives "05/03/2024 14:30:00". A missing end time
    // becomes midnight, while a missing date has already been refused above.
    const QString dataHora = dia.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ')
                             + (horaValor.isNull() ? QStringLiteral("00:00:00")
                                                   : horaValor.toTime().toString(QStringLiteral("HH:mm:ss")));
    // Put in upper case because the searches for words in it, here and for each bag below, are
    // case-sensitive.
    const QString beneficiamento = campo(rm, "BENEFICIAMENTO").toUpper();
    const int movimento = rm->value(QStringLiteral("MOVIMENTO")).toInt();
    const bool paiPositivo = campo(rm, "PAI").startsWith(QLatin1Char('P'));
    const int reacao = rm->value(QStringLiteral("REACAO_TRANSFUSIONAL")).toInt();

    // Aliquots are never reported as a pool.
    bool aliquota = false;
    // For a return or a discard the flag stays false and no lookup is made.
    if (transfusao) {
        if (beneficiamento.contains(QLatin1String("FRACIONADA"))) {
            aliquota = true;
        } else {
            // Needed only when the processing text has not settled the question. This rb ends with
            // its block and is not the bag list read further down.
            const RecordsetPtr rb = db->openRecordset(QStringLiteral(
                "SELECT D.TIPO_BOLSA, (SELECT P.SANGUE_TOTAL_UDS FROM PROCESSAMENTO P WHERE P.DOACAO = D.CODIGO) "
                "AS SANGUE_TOTAL_UDS FROM BOLSA_ESTOQUE BE "
                "INNER JOIN DOACAO D ON D.CODIGO = BE.DOACAO WHERE BE.CODIGO = ?"),
                {rm->value(QStringLiteral("BOLSA_ESTOQUE"))});
            if (!rb) {
                erro = db->lastError();
                return false;
            }
            // Plaquetaferese with 2 units is an aliquot, with 1 it is not, and a type outside the
            // list is not, whatever its units. A bag without a donation gives no row, and a
            // missing unit count reads as 0; both leave the flag false.
            aliquota = !rb->Eof() && kTiposUmComponente.contains(campo(rb, "TIPO_BOLSA"))
                       && rb->value(QStringLiteral("SANGUE_TOTAL_UDS")).toInt() > 1;
        }
    }

    // Stays an empty object for the other kinds, so the "receptor" key is still sent.
    JsonValue receptor = JsonValue::object();
    bool pediatrico = false;
    if (modo == Modo::Transfusao) {
        const RecordsetPtr rr = db->openRecordset(QStringLiteral(
            "SELECT R.NOME, R.NOME_MAE, R.SEXO, R.NASCIMENTO, R.CPF, R.CNS, TS.CODIGO_SHT AS TIPO_SHT "
            "FROM BOLSA_MOVIMENTO BM INNER JOIN RECEPTOR R ON R.CODIGO = BM.RECEPTOR "
            "INNER JOIN TIPO_SANGUINEO TS ON TS.CODIGO = R.TIPO_SANGUINEO WHERE BM.CODIGO = ?"),
            {movimento});
        // The inner joins make a recipient without a blood type register look the same as no
        // recipient at all, hence the wording of the message.
        if (!rr || rr->Eof()) {
            erro = rr ? QStringLiteral("Receptor da transfusão sem cadastro ou tipo sanguíneo.") : db->lastError();
            return false;
        }
        const QVariant nascimento = rr->value(QStringLiteral("NASCIMENTO"));
        // The birth date is required because both the age and the dataNascimento field come from
        // it.
        if (nascimento.isNull()) {
            erro = QStringLiteral("Receptor da transfusão sem data de nascimento.");
            return false;
        }
        // Age counts on the day of the movement, not on the day of sending, so a late send gives
        // the same answer. Born 10/05/2012, a recipient is 11 and pediatric on 09/05/2024, and 12
        // and no longer pediatric the day after.
        pediatrico = idade(nascimento.toDate(), dia) < 12;
        const QString nome = campo(rr, "NOME");
        // The prefix decides two fields: a name such as "RN DE MARIA" sends tipoReceptor "2" and a
        // blank cpf, while other names send "1" and the registered CPF.
        const bool recemNascido = nome.startsWith(QLatin1String("RN"));
        const QVariant mae = rr->value(QStringLiteral("NOME_MAE"));
        receptor.insert(QStringLiteral("tipoReceptor"), texto(recemNascido ? QStringLiteral("2") : QStringLiteral("1")));
        // Only a NULL name gets the fixed text; the field is not left blank for it.
        receptor.insert(QStringLiteral("nomeMae"), texto(mae.isNull() ? QStringLiteral("NAO INFORMADO") : mae.toString()));
        receptor.insert(QStringLiteral("nomeReceptor"), texto(nome));
        receptor.insert(QStringLiteral("sexo"), texto(campo(rr, "SEXO").left(1)));
        receptor.insert(QStringLiteral("dataNascimento"), texto(nascimento.toDate().toString(QStringLiteral("dd/MM/yyyy"))));
        receptor.insert(QStringLiteral("cpf"), texto(recemNascido ? QString() : campo(rr, "CPF")));
        receptor.insert(QStringLiteral("cns"), texto(campo(rr, "CNS")));
        receptor.insert(QStringLiteral("tipoSangue"), texto(campo(rr, "TIPO_SHT")));
    }

    // The bags: own bags by their collection's label, received ones by theirs.
    const RecordsetPtr rb = db->openRecordset(
        QStringLiteral("SELECT BMBE.CODIGO, BE.BOLSA_EMPRESTIMO, CS.CODIGO_SHTW, BMBE.BENEFICIAMENTO, "
                       "(SELECT C.ETIQUETA_BOLSA FROM COLETA C WHERE C.DOACAO = BE.DOACAO) AS PROPRIA, "
                       "(SELECT COUNT(*) FROM COLETA C WHERE C.DOACAO = BE.DOACAO) AS TEM_COLETA, "
                       "(SELECT BEMP.ETIQUETA_BOLSA FROM BOLSA_EMPRESTIMO BEMP INNER JOIN EMPRESTIMO EM "
                       "ON EM.CODIGO = BEMP.EMPRESTIMO WHERE BEMP.CODIGO = BE.BOLSA_EMPRESTIMO) AS RECEBIDA, "
                       "(SELECT COUNT(*) FROM BOLSA_EMPRESTIMO BEMP INNER JOIN EMPRESTIMO EM "
                       "ON EM.CODIGO = BEMP.EMPRESTIMO WHERE BEMP.CODIGO = BE.BOLSA_EMPRESTIMO) AS TEM_RECEBIDA "
                       "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMBE "
                       "INNER JOIN BOLSA_ESTOQUE BE ON BE.CODIGO = BMBE.BOLSA_ESTOQUE "
                       "INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO = BE.COMPONENTE_SANGUINEO WHERE ")
            + (comPool ? QStringLiteral("BMBE.POOL = ?") : QStringLiteral("BMBE.CODIGO = ?"))
            + QStringLiteral(" ORDER BY BMBE.CODIGO"),
        {comPool ? QVariant(pool) : QVariant(iCodigo)});
    if (!rb) {
        erro = db->lastError();
        return false;
    }
    // With a pool the rows are the lines of the whole pool, otherwise the single line iCodigo. The
    // date, agency and recipient above come from the movement of iCodigo in both cases.
    JsonValue bolsas = JsonValue::array();
    for (; !rb->Eof(); rb->MoveNext()) {
        // Only own bags with their collection and received bags of a receipt.
        const bool recebida = !rb->value(QStringLiteral("BOLSA_EMPRESTIMO")).isNull();
        // BOLSA_EMPRESTIMO decides which count is tested here and, below, which label is sent:
        // RECEBIDA when it is filled, PROPRIA when it is NULL. A bag that fails the test is left
        // out of the list without an error.
        if (rb->value(recebida ? QStringLiteral("TEM_RECEBIDA") : QStringLiteral("TEM_COLETA")).toInt() == 0)
            continue;
        const QString componente = campo(rb, "CODIGO_SHTW");
        const QString proc = campo(rb, "BENEFICIAMENTO").toUpper();
        // Components 2 and 3 are the ones that answer the washed and rejuvenated flags; the others
        // send those two blank.
        const bool hemacia = numero(componente) == 2 || numero(componente) == 3;
        JsonValue bolsa = JsonValue::object();
        bolsa.insert(QStringLiteral("numBolsa"), texto(campo(rb, recebida ? "RECEBIDA" : "PROPRIA")));
        bolsa.insert(QStringLiteral("codComponente"), texto(componente));
        if (transfusao) {
            // Component 2 with "LAVADA IRRADIADA" sends lavado and irradiado "True", filtrado and
            // rejuvenescido "False". With the same text, component 5 differs only in sending
            // lavado and rejuvenescido blank.
            bolsa.insert(QStringLiteral("lavado"), hemacia ? logico(proc.contains(QLatin1String("LAVADA"))) : texto({}));
            bolsa.insert(QStringLiteral("irradiado"), logico(proc.contains(QLatin1String("IRRADIADA"))));
            bolsa.insert(QStringLiteral("filtrado"), logico(proc.contains(QLatin1String("DELEUCOTIZADA"))));
            bolsa.insert(QStringLiteral("rejuvenescido"), hemacia ? logico(false) : texto({}));
        } else {
            // The four keys are kept, with blank values, so a bag has the same shape for each kind
            // of destination.
            for (const char *chave : {"lavado", "irradiado", "filtrado", "rejuvenescido"})
                bolsa.insert(QString::fromLatin1(chave), texto({}));
        }
        // Bags are compared as whole objects: two lines with the same label, component and flags
        // are sent once, but the same label with components 2 and 5 stays as two bags.
        bool repetida = false;
        for (int i = 0; i < bolsas.size(); ++i)
            repetida = repetida || bolsas.at(i) == bolsa;
        if (!repetida)
            bolsas.append(bolsa);
    }

    JsonValue reacoes = JsonValue::array();
    // A reaction belongs to one bag's line, so a pool sends an empty list and houveReacao "False"
    // even when the line of iCodigo has one.
    if (modo == Modo::Transfusao && !comPool && reacao > 0) {
        const RecordsetPtr rr = db->openRecordset(
            QStringLiteral("SELECT CODIGO_SHT FROM REACAO_TRANSFUSIONAL WHERE CODIGO = ?"), {reacao});
        if (!rr || rr->Eof() || numero(campo(rr, "CODIGO_SHT")) < 0) {
            erro = rr ? QStringLiteral("Reação transfusional %1 sem código do SHT.").arg(reacao) : db->lastError();
            return false;
        }
        // A code of 0 is accepted but adds no item; a negative result was refused above as a
        // missing code.
        if (numero(campo(rr, "CODIGO_SHT")) > 0) {
            JsonValue item = JsonValue::object();
            item.insert(QStringLiteral("codReacao"), texto(campo(rr, "CODIGO_SHT")));
            reacoes.append(item);
        }
    }

    JsonValue anticorpos = JsonValue::array();
    if (modo == Modo::Transfusao && paiPositivo) {
        const RecordsetPtr ra = db->openRecordset(QStringLiteral(
            "SELECT A1.CODIGO_SHT AS PRIMEIRO, A2.CODIGO_SHT AS SEGUNDO FROM BOLSA_MOVIMENTO BM "
            "INNER JOIN ANTICORPOS A1 ON A1.CODIGO = BM.ANTICORPOS "
            "INNER JOIN ANTICORPOS A2 ON A2.CODIGO = BM.ANTICORPOS2 WHERE BM.CODIGO = ?"),
            {movimento});
        // Both inner joins must match, so each of the two antibody columns has to point to a
        // register, even when just one antibody was found.
        if (!ra || ra->Eof()) {
            erro = ra ? QStringLiteral("Anticorpos da transfusão sem cadastro.") : db->lastError();
            return false;
        }
        const QString primeiro = campo(ra, "PRIMEIRO");
        const QString segundo = campo(ra, "SEGUNDO");
        const auto adiciona = [&anticorpos](const QString &codigo) {
            JsonValue item = JsonValue::object();
            item.insert(QStringLiteral("codAnticorpo"), texto(codigo));
            anticorpos.append(item);
        };
        if (numero(primeiro) > 0)
            adiciona(primeiro);
        // Codes 5 and 5 give one item, 5 and 8 give two, and 0 and 8 give only the 8.
        if (numero(segundo) > 0 && numero(segundo) != numero(primeiro))
            adiciona(segundo);
    }

    const QString agenciaSht = campo(rm, "AGENCIA_SHT");
    QString codAgencia;
    QString codDestino;
    // agenciaSht changes its role with the kind: for a transfusion it is the sending codAgencia,
    // while for the two cessions mAgencia sends and agenciaSht goes out as codAgenciaCedencia. The
    // transfusion kinds have fixed destination codes; the others take theirs from the DESTINO
    // register.
    switch (modo) {
    case Modo::Transfusao:
        codAgencia = agenciaSht;
        codDestino = QStringLiteral("1");
        break;
    case Modo::CedenciaTransfusao:
        codAgencia = mAgencia;
        codDestino = QStringLiteral("4");
        break;
    case Modo::CedenciaDevolucao:
        codAgencia = mAgencia;
        codDestino = campo(rm, "CODIGO_WSHT");
        break;
    // Only a discard gets here, since Nenhum returned at the top.
    default:
        codAgencia = mCodigoAgencia;
        codDestino = campo(rm, "CODIGO_WSHT");
    }
    const bool t = modo == Modo::Transfusao;
    // Nothing below can fail. The same keys are inserted for each kind, with blank text where a
    // value does not apply.
    destino = JsonValue::object();
    destino.insert(QStringLiteral("dataHoraDestino"), texto(dataHora));
    destino.insert(QStringLiteral("codAgencia"), texto(codAgencia));
    destino.insert(QStringLiteral("destino"), texto(codDestino));
    destino.insert(QStringLiteral("houveReacao"), t ? logico(!comPool && reacao > 0) : texto({}));
    destino.insert(QStringLiteral("houvePai"), t ? logico(paiPositivo) : texto({}));
    destino.insert(QStringLiteral("vinculoPaciente"), texto(t ? campo(rm, "CONVENIO_SHT").left(1) : QString()));
    destino.insert(QStringLiteral("motivoInutilizacao"),
                   texto(modo == Modo::Inutilizacao ? campo(rm, "MOTIVO_SHT") : QString()));
    destino.insert(QStringLiteral("codBancoCedencia"),
                   texto(modo == Modo::CedenciaDevolucao ? campo(rm, "BANCO_SANGUE") : QString()));
    destino.insert(QStringLiteral("codAgenciaCedencia"),
                   texto(modo == Modo::CedenciaTransfusao || modo == Modo::CedenciaDevolucao ? agenciaSht : QString()));
    destino.insert(QStringLiteral("ufCedencia"), texto({}));
    destino.insert(QStringLiteral("servicoOutroEstado"), texto({}));
    destino.insert(QStringLiteral("exsanguineo"), logico(false));
    destino.insert(QStringLiteral("aliquotagem"), logico(aliquota));
    destino.insert(QStringLiteral("pediatrico"), logico(t && pediatrico));
    // The key has two meanings: a True/False flag for transfusions, the raw mPool text otherwise.
    // A pool whose line is an aliquot sends "False", though its bags were still gathered by pool.
    destino.insert(QStringLiteral("pool"), transfusao ? logico(comPool && !aliquota) : texto(mPool));
    destino.insert(QStringLiteral("receptor"), receptor);
    destino.insert(QStringLiteral("bolsas"), bolsas);
    destino.insert(QStringLiteral("reacoes"), reacoes);
    destino.insert(QStringLiteral("anticorpos"), anticorpos);
    return true;
}

// Builds the body, sends it, checks the answer and only then marks the rows, so a failure at an
// earlier step leaves the database as it was. Success shows only as mRetorno set to true; it is
// not cleared here, so a caller that reads it must reset it first.
void SHTWeb::enviarDestino(int iCodigo)
{
    const Envio envio = envioDestino();
    JsonValue destino;
    QString erro;
    if (!corpoDestino(iCodigo, destino, erro)) {
        erroEnvio(envio, 0, erro);
        return;
    }
    // One variable serves both ways: enviarDados takes the body from it and leaves the answer in
    // it. The body therefore has to be logged and shown before the call.
    QString dados = Json::write(destino, false);
    if (mMensagem) {
        registra(QStringLiteral("\n\r\nInicio: ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))
                 + QStringLiteral("\n\r") + dados + QStringLiteral("\n\r"));
        mostraCorpo(dados);
    }
    const bool aceito = enviarDados(QStringLiteral("/destino/v2/dados"), dados, QStringLiteral("shtnovo.ws.agencia"));
    if (mMensagem)
        registra(QStringLiteral("Termino: ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))
                 + QLatin1Char('\n') + dados);
    // By now dados holds the answer to the refused request, and that is what trataRecusa works
    // from.
    if (!aceito) {
        trataRecusa(envio, iCodigo, dados);
        return;
    }
    // Only both codes are the state's acceptance; the recipient's may be
    // empty (a discard or a cession has no recipient).
    const JsonValue resposta = Json::parse(dados);
    // The second argument lets codReceptor be empty; codDestino has no such allowance. An answer
    // that fails here marks nothing.
    if (!resposta.isObject() || !codigoValido(resposta.value(QStringLiteral("codReceptor")), true)
        || !codigoValido(resposta.value(QStringLiteral("codDestino")))) {
        erroEnvio(envio, 0, QStringLiteral("Resposta do SHT sem os códigos esperados (codReceptor e codDestino): ")
                                + trecho(dados));
        return;
    }
    const Modo modo = modoDe(mModulo);
    // Must stay the same condition as comPool in corpoDestino, or the rows marked would differ
    // from the bags sent. The number needs no second check, because corpoDestino has already
    // refused a pool that does not convert.
    const bool porPool = (modo == Modo::Transfusao || modo == Modo::CedenciaTransfusao) && !mPool.isEmpty();
    DbConnection *db = banco();
    int linhas = 0;
    // One statement marks every bag of a pool, or none of them.
    const bool gravou = db->Execute(
        QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_BMTS = CURRENT_DATE, WS_CODRECEPTOR = ?, "
                       "WS_CODDESTINO = ? WHERE ")
            + (porPool ? QStringLiteral("POOL = ?") : QStringLiteral("CODIGO = ?")),
        {textoGravado(resposta.value(QStringLiteral("codReceptor"))),
         textoGravado(resposta.value(QStringLiteral("codDestino"))),
         porPool ? QVariant(mPool.toLongLong()) : QVariant(iCodigo)},
        &linhas);
    // A pool may update several rows, so one or more counts as success. An UPDATE that runs but
    // matches no row is a failure too: the state has the data, and the message says the marks are
    // absent.
    if (gravou && linhas > 0)
        mRetorno = true;
    else
        erroEnvio(envio, 3, QStringLiteral("Não foi possível atualizar dados no SHT!"),
                  QStringLiteral("aceito pelo SHT, mas as marcas de envio não foram gravadas: ") + db->lastError());
}

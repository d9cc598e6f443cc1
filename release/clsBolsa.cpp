/*
 * Decides whether a blood component, found by bag label or component code, may go through a given
 * stock operation, and gives the reason when it may not. Most checks run the same path: abre loads
 * the component's rows into mRs, classifica turns them into a phase and its text, and the
 * operation compares that phase with those it accepts. The return from transfusion skips the phase
 * and reads the movement's own columns. The checks share mRs and its cursor, mSituacao, mTexto and
 * mMsgErro, so one object holds one answer at a time. Two free functions judge a whole document
 * before printing and run the prompt loop for a bag.
 */
#include "release/clsBolsa.h"

#include "release/ConsultaBolsa.h"

#include "controls/PesquisaBolsa.h"
#include "controls/frmSearch.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"

#include <QLocale>

const QString clsBolsa::msgInexistente =
    QStringLiteral("Número da Etiqueta/Código do Componente da Bolsa inválido ou inexistente!");
const QString clsBolsa::msgImpressaoRecusada =
    QStringLiteral("Impressão recusada: a bolsa não pode ser apresentada como apta para uso!\n");

namespace {

// Returns the chosen code, or -2 when the search does not take the SQL. MatchDevolucaoTransfusao
// gives -2 its own message and reads other values below 1 as a cancelled search, so the two must
// stay distinct.
int escolhaPorPesquisa(const QString &sql)
{
    frmSearch pesquisa;
    pesquisa.setWindowTitle(QStringLiteral("Escolha de Componentes"));
    pesquisa.bKeysALL = false;
    pesquisa.bEscapeUnique = true;
    if (!pesquisa.setSQL(sql))
        return -2;
    pesquisa.HideFilter();
    pesquisa.Procurar();
    // With a single row there is nothing to choose: its first column is returned and the dialog is
    // not run.
    if (pesquisa.CountRows() == 1 && pesquisa.rsResultado()) {
        pesquisa.rsResultado()->MoveFirst();
        return pesquisa.rsResultado()->value(0).toInt();
    }
    pesquisa.exec();
    return pesquisa.xCodigo;
}

QString texto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Uses the main connection when none is given and reads the unit's agency once, as the later
// judgements compare movements with it. A failed read does not stop construction; its text is kept
// in mErroLeitura and the checks refuse with it.
clsBolsa::clsBolsa(DbConnection *conexao)
    : mConexao(conexao ? conexao : ConexaoPrincipal())
    , mEscolha(escolhaPorPesquisa)
{
    if (!mConexao)
        return;
    bool ok = false;
    const QVariant agencia = mConexao->scalar(QStringLiteral("SELECT AGENCIA FROM CONFIGURACAO WHERE SISTEMA=?"),
                                              {int(gUnidade)}, &ok);
    // A null agency counts as not read. The flag is needed because toInt below turns null into 0,
    // which could not be told from a stored 0.
    mAgenciaLida = ok && !agencia.isNull();
    if (!ok)
        mErroLeitura = mConexao->lastError();
    mAgencia = qint16(agencia.toInt());
}

QString clsBolsa::falhaLeitura() const
{
    return QStringLiteral("Falha de leitura de registros!\n") + mErroLeitura;
}

// On success mRs stands on its first row; on failure it is null, so callers must not touch it
// after false. Only a failed query fills mErroLeitura, which is how callers tell a database error
// from a component that is not there.
bool clsBolsa::abre(const QString &codigo)
{
    int valor = 0;
    if (!mConexao || !RegraBolsa::codigoValido(codigo, &valor)) {
        mRs.reset();
        return false;
    }
    mRs = mConexao->openRecordset(ConsultaBolsa::componente(), {valor, valor});
    if (!mRs)
        mErroLeitura = mConexao->lastError();
    if (!mRs || mRs->RecordCount() == 0) {
        mRs.reset();
        return false;
    }
    mRs->MoveFirst();
    return true;
}

// Sets mSituacao and mTexto from the first row loaded. On success mMsgErro is left as it was, so
// each caller has to set or clear it; on false it already holds the message.
bool clsBolsa::classifica(const QString &codigo, const QDate &data, int receptor)
{
    // Overwrites the phase of an earlier call, so a refusal below does not leave it standing.
    mSituacao = 255;
    // Without the unit's own agency no component can be placed: refuse all.
    if (!mAgenciaLida || !data.isValid() || !abre(codigo)) {
        mMsgErro = mErroLeitura.isEmpty() ? msgInexistente : falhaLeitura();
        return false;
    }
    const LinhaBolsa linha = ConsultaBolsa::linha(*mRs);
    const FaseBolsa fase = RegraBolsa::classifica(linha, mAgencia, data, receptor, linha.corte);
    mSituacao = fase;
    mTexto = RegraBolsa::texto(fase, linha, codigo);
    return true;
}

// Copies the row under the cursor of mRs into the fields, so whoever calls it chooses the row
// first. Without a current row the fields keep their earlier values.
void clsBolsa::CarregaCampos()
{
    if (!mRs || mRs->Eof() || mRs->Bof())
        return;
    const Recordset &rs = *mRs;
    mFkDoacao = rs.value(QStringLiteral("DOACAO")).toInt();
    mEtiquetaBolsa = texto(rs.value(QStringLiteral("ETIQUETA_BOLSA")));
    mComponenteSanguineo = texto(rs.value(QStringLiteral("DESCRICAO")));
    mComponenteCodigo = qint16(rs.value(QStringLiteral("COMPONENTE_SANGUINEO")).toInt());
    mComponenteSHT = texto(rs.value(QStringLiteral("COMPONENTE_SHT")));
    const QDate coleta = rs.value(QStringLiteral("DATA_CO")).toDate();
    mDataColeta = coleta.toString(QStringLiteral("dd/MM/yyyy"));
    mVencimento = rs.value(QStringLiteral("VENCIMENTO")).toDate().toString(QStringLiteral("dd/MM/yyyy"));
    mTipoSanguineo = texto(rs.value(QStringLiteral("TIPO_SANGUINEO")));
    mVolumeMl = rs.value(QStringLiteral("VOLUME")).toDouble();
    const qint64 volume = qRound64(mVolumeMl);
    mVolume = QLocale().toString(volume);
    // The padding looks at the rounded volume: 7.4 becomes "07", while 9.6 rounds to 10 and stays
    // "10".
    if (volume >= 0 && volume < 10)
        mVolume = QLatin1Char('0') + mVolume;
    mCodigo = rs.value(QStringLiteral("CODIGOBOLSA")).toInt();
    const QVariant pool = rs.value(QStringLiteral("POOL"));
    // Null becomes -1 here and for the movement below, keeping "no pool" and "no movement" apart
    // from a code of 0.
    mPool = pool.isNull() ? -1 : int(pool.toLongLong());
    const QVariant movimento = rs.value(0);
    mMovimentoCodigo = movimento.isNull() ? -1 : movimento.toInt();
}

// A null Data means today; other text must be dd/MM/yyyy, or the invalid date makes classifica
// refuse. A phase outside aceitos turns its text into the message. The fields are loaded even
// then, so a refused component can still be shown.
bool clsBolsa::aceita(const QString &Data, const QString &Codigo, int receptor, std::initializer_list<int> aceitos)
{
    const QDate data = Data.isNull() ? RegraBolsa::hoje() : QDate::fromString(Data.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!classifica(Codigo, data, receptor))
        return false;
    mMsgErro = std::find(aceitos.begin(), aceitos.end(), int(mSituacao)) != aceitos.end() ? QString() : mTexto;
    CarregaCampos();
    return mMsgErro.isEmpty();
}

// A null date is swapped for a non-null text, so that aceita parses it rather than taking today.
// MatchCedencia does the same.
bool clsBolsa::MatchTransfusao(const QString &Data, const QString &Codigo, int fkReceptor)
{
    return aceita(Data.isNull() ? QStringLiteral("") : Data, Codigo, fkReceptor, {LIBERADA});
}

// Judges twice: first with the movements, to see whether the component has left the reservation
// given in movimento, then by its donation alone, since the reservation itself would otherwise
// refuse it. With movimento 120 and 125 loaded, any phase but LIBERADA ends at the first step.
// mSituacao ends with the second phase when that one is reached.
bool clsBolsa::MatchConfirmacaoReserva(const QString &Data, const QString &Codigo, int fkReceptor, int movimento)
{
    const QDate data = QDate::fromString(Data.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!classifica(Codigo, data, fkReceptor))
        return false;
    CarregaCampos();
    // Moved on since it was reserved: what it is now says why (a later
    // fraction given elsewhere leaves it usable and judged as in stock).
    if (mMovimentoCodigo != movimento && mSituacao != LIBERADA) {
        mMsgErro = mTexto;
        return false;
    }
    // The reservation itself aside, the component as a new row would be.
    const LinhaBolsa linha = ConsultaBolsa::linha(*mRs);
    const FaseBolsa fase = RegraBolsa::etapaDoacao(linha, mAgencia, data, fkReceptor, linha.corte);
    mSituacao = fase;
    mMsgErro = fase == LIBERADA ? QString() : RegraBolsa::texto(fase, linha, Codigo);
    return mMsgErro.isEmpty();
}

// The accepted phases include several that bar other uses, such as expired or rejected, since a
// component in them may still be discarded. The movement is then judged on its own, because one of
// those phases can be returned for a component that is also reserved.
bool clsBolsa::MatchInutilizacao(const QString &Codigo)
{
    if (!aceita(QString(), Codigo, -1,
                {LIBERADA, VENCIDA, AUTOLOGA, REJEITADA, AGUARDANDO_LIBERACAO, DEVOLUCAO_NAO_CONFIRMADA,
                 EXAME_NAO_REALIZADO}))
        return false;
    // Reserved for a patient or ceded here and not yet received: given back
    // or received first, whatever its donation says.
    const LinhaBolsa linha = ConsultaBolsa::linha(*mRs);
    const FaseBolsa movimento =
        RegraBolsa::classificaPeloMovimento(linha, mAgencia, RegraBolsa::hoje(), -1, linha.corte);
    if (movimento == RESERVADA || movimento == CEDENCIA_NAO_CONFIRMADA) {
        mMsgErro = RegraBolsa::texto(movimento, linha, Codigo);
        return false;
    }
    return true;
}

bool clsBolsa::MatchCedencia(const QString &Data, const QString &Codigo)
{
    return aceita(Data.isNull() ? QStringLiteral("") : Data, Codigo, -1, {LIBERADA, AUTOLOGA});
}

// Accepts only a transfused component. One with no movement (null first column) gets its own text,
// saying that no transfusion exists, in place of the phase's.
bool clsBolsa::MatchReacaoTransfusional(const QString &Codigo)
{
    if (!classifica(Codigo, RegraBolsa::hoje(), -1))
        return false;
    // The clear is needed: classifica leaves an older message in place, and the result is read
    // from mMsgErro.
    if (mSituacao == TRANSFUNDIDA)
        mMsgErro.clear();
    else if (mRs->value(0).isNull())
        mMsgErro = mRs->value(QStringLiteral("DESCRICAO")).toString().trimmed() + QStringLiteral(" [") + Codigo
                   + QStringLiteral("]\n(NÃO EXISTE TRANSFUSÃO)");
    else
        mMsgErro = mTexto;
    CarregaCampos();
    return mMsgErro.isEmpty();
}

// Gathers the state of every component under a label, or of a single code, into mFase, one line
// each. The first one classified supplies the fields; colour and mSituacao are overwritten on each
// turn, so they end with the last.
bool clsBolsa::MatchConsulta(const QString &Codigo)
{
    const QString entrada = Codigo.trimmed();
    const bool etiqueta = entrada.size() > 10;
    RecordsetPtr rs;
    int codigo = 0;
    if (mConexao && mAgenciaLida) {
        // Length decides the search: exactly 11 characters is a label, up to 10 a component code.
        // From 12 on no query runs and the bag is reported as not existing.
        const bool porEtiqueta = etiqueta && entrada.size() <= 11;
        if (porEtiqueta)
            rs = mConexao->openRecordset(
                QStringLiteral("SELECT BE.CODIGO, D.CATEGORIA FROM BOLSA_ESTOQUE BE "
                               "INNER JOIN (DOACAO D INNER JOIN COLETA ON COLETA.DOACAO=D.CODIGO) ON D.CODIGO=BE.DOACAO "
                               "WHERE COLETA.ETIQUETA_BOLSA=? "
                               "UNION SELECT BE.CODIGO, 'Voluntário' AS CATEGORIA FROM BOLSA_ESTOQUE BE "
                               "INNER JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO "
                               "WHERE BEM.ETIQUETA_BOLSA=? ORDER BY 1"),
                {entrada, entrada});
        const bool porCodigo = !etiqueta && RegraBolsa::codigoValido(entrada, &codigo);
        if (porCodigo)
            rs = mConexao->openRecordset(
                QStringLiteral("SELECT BE.CODIGO, COALESCE(D.CATEGORIA, 'Voluntário') AS CATEGORIA FROM BOLSA_ESTOQUE BE "
                               "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO WHERE BE.CODIGO=?"),
                {codigo});
        if (!rs && (porEtiqueta || porCodigo))
            mErroLeitura = mConexao->lastError();
    }
    // A read that failed says so, not that the bag is not there.
    if (!mErroLeitura.isEmpty() || !rs || rs->RecordCount() == 0) {
        Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Consulta de Bolsas"),
                        mErroLeitura.isEmpty() ? msgInexistente : falhaLeitura());
        return false;
    }
    rs->MoveFirst();
    if (rs->RecordCount() > 1)
        mFonte = 28;
    mFase.clear();
    const QString categoria = rs->value(1).toString();
    mAutologa = RegraBolsa::autologa(categoria);
    mAferese = categoria.contains(QLatin1String("CPH"));
    bool primeiro = true;
    // Walks the local rs because classifica replaces mRs on each turn.
    for (; !rs->Eof(); rs->MoveNext()) {
        if (!classifica(rs->value(0).toString(), RegraBolsa::hoje(), -1)) {
            if (mErroLeitura.isEmpty())
                continue; // removed meanwhile
            Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Consulta de Bolsas"), mMsgErro);
            return false;
        }
        if (primeiro)
            CarregaCampos();
        primeiro = false;
        if (mSituacao == LIBERADA) {
            mCorTexto = RegraBolsa::azul;
            mImprimirEtiqueta = true;
        } else if (mSituacao == AGUARDANDO_SOROLOGIA || mSituacao == AGUARDANDO_LIBERACAO
                   || mSituacao == EXAME_NAO_REALIZADO) {
            mCorTexto = RegraBolsa::preto;
        } else {
            mCorTexto = RegraBolsa::vermelho;
        }
        mFase += mTexto + QLatin1Char('\n');
    }
    // A component skipped in the loop leaves its "not found" text behind, which must not outlive a
    // successful query.
    mMsgErro.clear();
    // Undoes what a LIBERADA component set in the loop: with several components the label is not
    // offered, even if all of them are free.
    if (rs->RecordCount() > 1)
        mImprimirEtiqueta = false;
    return true;
}

// Accepts a component whose movement can be given back. A fractioned one may have several
// transfusion movements, so the user picks one first; the checks below then read the row the
// cursor was left on.
bool clsBolsa::MatchDevolucaoTransfusao(const QString &Codigo)
{
    mMsgErro.clear();
    if (!mAgenciaLida || !abre(Codigo)) {
        mMsgErro = mErroLeitura.isEmpty() ? msgInexistente : falhaLeitura();
        return false;
    }
    if (mRs->value(QStringLiteral("BENEFICIAMENTO")).toString().contains(QLatin1String("FRACIONADA"))) {
        QStringList codigos;
        // Keeps only movements with destination "01", the ones the checks below treat as
        // transfusions. The loop runs the cursor past the end, hence the MoveFirst after it.
        for (mRs->MoveFirst(); !mRs->Eof(); mRs->MoveNext())
            if (!mRs->value(0).isNull() && mRs->value(QStringLiteral("DESTINO_SHT")).toString() == QLatin1String("01"))
                codigos << QString::number(mRs->value(0).toInt());
        mRs->MoveFirst();
        const QString sql = QStringLiteral(
            "SELECT BM_BE.CODIGO, BM_BE.BOLSA_MOVIMENTO AS \"Documento\", "
            "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente sanguíneo\", BM_BE.VOLUME_FINAL AS \"Volume fracionado\", "
            "BM_BE.DATA_DEVOLUCAO AS \"Data Devolução\" "
            "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BM_BE.BOLSA_ESTOQUE "
            "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
            "WHERE BM_BE.CODIGO IN (") + codigos.join(QLatin1Char(',')) + QLatin1Char(')');
        // With no chooser set, 0 falls into the cancelled case below.
        const int escolhido = mEscolha ? mEscolha(sql) : 0;
        if (escolhido == -2)
            mMsgErro = QStringLiteral("Não foi possível montar pesquisa!");
        else if (escolhido < 1)
            mMsgErro = QStringLiteral("Pesquisa de Bolsas Fracionadas Cancelada pelo usuário!");
        else if (!mRs->findFirst(QStringLiteral("CODIGO"), escolhido))
            mRs->MoveFirst();
    }
    // A failed or cancelled choice still loads the first row's fields before refusing.
    if (!mMsgErro.isEmpty()) {
        mRs->MoveFirst();
        CarregaCampos();
        return false;
    }
    const Recordset &rs = *mRs;
    const QString recusa = rs.value(QStringLiteral("DESCRICAO")).toString().trimmed() + QStringLiteral(" [") + Codigo
                           + QStringLiteral("]\n");
    const QVariant tipoV = rs.value(QStringLiteral("DESTINO_SHT"));
    const QString tipo = texto(tipoV).trimmed();
    const QString destino = texto(rs.value(QStringLiteral("DESTINO")));
    const QVariant agencia = rs.value(QStringLiteral("AGENCIA"));
    const QVariant confirmado = rs.value(QStringLiteral("CONFIRMADO"));
    // The order matters: no movement is refused first, then "01" passes unless it already has a
    // return date. An empty, "02" or "06" destination passes only for this agency or none, and
    // when CONFIRMADO is null or -1. Whatever remains, a null destination included, is refused
    // with its description.
    if (rs.value(0).isNull()) {
        mMsgErro = recusa + QStringLiteral("(NÃO TRANSFUNDIDO)");
    } else if (!tipoV.isNull() && tipo == QLatin1String("01")) {
        if (!rs.value(QStringLiteral("DATA_DEVOLUCAO")).isNull())
            mMsgErro = recusa + QStringLiteral("(DEVOLVIDO DA TRANSFUSÃO)");
    } else if (!tipoV.isNull() && (tipo.isEmpty() || tipo == QLatin1String("02") || tipo == QLatin1String("06"))) {
        if (agencia.isNull() || agencia.toInt() == mAgencia) {
            if (!confirmado.isNull() && confirmado.toInt() != -1)
                mMsgErro = QStringLiteral("Essa Bolsa tem uma Cedência/Devolução não confirmada!");
        } else {
            mMsgErro = recusa + QLatin1Char('(') + destino + QLatin1Char(')');
        }
    } else {
        mMsgErro = recusa + QLatin1Char('(') + destino.toUpper() + QLatin1Char(')');
    }
    CarregaCampos();
    return mMsgErro.isEmpty();
}

// Returns an empty text when no component is refused, otherwise the reason for the first refused
// one; later components are not examined. A failed read is returned as a reason too, so it does
// not pass for an approval.
QString RecusaImpressaoDocumento(DbConnection &conexao, int documento)
{
    // One read for the whole document, whatever its size.
    const RecordsetPtr rs = conexao.openRecordset(ConsultaBolsa::componentesDoDocumento(), {documento});
    if (!rs)
        return QStringLiteral("Falha de leitura de registros!\n") + conexao.lastError();
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const LinhaBolsa linha = ConsultaBolsa::linha(*rs);
        if (const std::optional<FaseBolsa> recusa = RegraBolsa::recusaDaDoacao(linha, linha.corte))
            return clsBolsa::msgImpressaoRecusada
                   + RegraBolsa::texto(*recusa, linha, rs->value(QStringLiteral("CODIGOBOLSA")).toString());
    }
    return {};
}

// Asks for a bag until aceita takes one or the user gives up; each refusal shows the bag's message
// and asks again.
void PedeBolsa(QWidget *janela, const QString &titulo,
               const std::function<bool(clsBolsa &bolsa, const QString &codigo)> &aceita, bool repeteNegativo)
{
    while (true) {
        const QString codigo = PesquisaBolsa(QStringLiteral("Digite o Número da Etiqueta Bolsa/Código Componente/Pool"),
                                             false);
        // Empty or non-numeric text converts to 0 and ends the loop. A negative number ends it as
        // well, unless repeteNegativo asks for another try.
        const int numero = codigo.toInt();
        if (numero == 0 || (numero < 0 && !repeteNegativo))
            return;
        if (numero < 0)
            continue;
        // A new object for each attempt, so that no message, phase or read error carries over from
        // the bag refused before.
        clsBolsa bolsa;
        if (aceita(bolsa, codigo))
            return;
        Mensagens::show(janela, QMessageBox::Information, titulo, bolsa.msgErro(),
                        QMessageBox::Cancel | QMessageBox::Retry | QMessageBox::Ignore);
    }
}

/*
 * Prepares the question put to the user before a recipient's blood type changes, and the fields
 * that record who changed it. documentos() groups a result of one row per bag into one line per
 * document and judges each bag against the new type. pergunta() sets those lines between the old
 * and new types, in the wording that texto() gives. nomeiaQuemAltera() only fills fields of the
 * record set; saving them is left to the caller.
 */
#include "transfusion/TipoDoReceptor.h"

#include "platform/db/DbConnection.h"
#include "session/RunState.h"
#include "transfusion/frmTraBolsa.h"

#include <QDate>

namespace TipoDoReceptor {

namespace {

// More would make a question nobody reads to the end: the rest are counted.
constexpr int MaximoDeLinhas = 15;

} // namespace

// The document salvo is left out of the list. The inner joins also skip documents without bags, so
// true with an empty list means there is nothing to show. Both linhas and erro must point to
// something, and erro is written only on failure.
bool documentos(DbConnection &db, int receptor, const QVariant &tipoNovo, int salvo, QStringList *linhas,
                QString *erro)
{
    linhas->clear();
    const RecordsetPtr rs = db.openRecordset(
        QStringLiteral("SELECT BM.CODIGO, BM.DATA, BM.RESERVA, COALESCE(C.ETIQUETA_BOLSA, BEM.ETIQUETA_BOLSA), "
                       "CS.DESCRICAO, BE.COMPONENTE_SANGUINEO, COALESCE(D.TIPO_SANGUINEO, BEM.TIPO_SANGUINEO), "
                       "TRIM(TS.GRUPO) || ' ' || TRIM(TS.FATOR_RH) FROM BOLSA_MOVIMENTO BM "
                       "INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMBE ON BMBE.BOLSA_MOVIMENTO=BM.CODIGO "
                       "INNER JOIN BOLSA_ESTOQUE BE ON BE.CODIGO=BMBE.BOLSA_ESTOQUE "
                       "INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO=BE.COMPONENTE_SANGUINEO "
                       "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO LEFT JOIN COLETA C ON C.DOACAO=D.CODIGO "
                       "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO "
                       "LEFT JOIN TIPO_SANGUINEO TS ON TS.CODIGO=COALESCE(D.TIPO_SANGUINEO, BEM.TIPO_SANGUINEO) "
                       "WHERE BM.RECEPTOR=? AND BM.CODIGO<>? ORDER BY BM.DATA, BM.CODIGO, BMBE.CODIGO"),
        {receptor, salvo});
    if (!rs) {
        *erro = db.lastError();
        return false;
    }
    const QString novo = texto(db, tipoNovo);
    // Zero means that no document is open yet, so the first call of fecha() adds nothing.
    int documento = 0;
    QString linha;
    QStringList bolsas;
    int documentos = 0;
    // Documents past the limit add no line but are still counted, which gives the number for the
    // closing line.
    const auto fecha = [&] {
        if (documento == 0)
            return;
        if (++documentos <= MaximoDeLinhas)
            linhas->append(linha + bolsas.join(QStringLiteral("; ")));
    };
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        // A change of code closes the previous document; this relies on the query's order, which
        // keeps a document's rows together. For rows of documents 7, 7 and 9, the line of 7 is
        // added when 9 arrives.
        if (rs->value(0).toInt() != documento) {
            fecha();
            documento = rs->value(0).toInt();
            bolsas.clear();
            const QDate data = rs->value(1).toDate();
            linha = (rs->value(2).toInt() != 0 ? QStringLiteral("Reserva nº ") : QStringLiteral("Transfusão nº "))
                    + QString::number(documento)
                    + (data.isValid() ? QStringLiteral(" de ") + data.toString(QStringLiteral("dd/MM/yyyy")) : QString())
                    + QStringLiteral(": ");
        }
        // Passing the three texts in one call replaces the markers in a single pass, so a percent
        // sign inside a label is not taken for a marker.
        QString bolsa = QStringLiteral("bolsa %1 (%2, %3)")
                            .arg(rs->value(3).toString().trimmed(), rs->value(4).toString().trimmed(),
                                 rs->value(7).toString().trimmed());
        // With no new type there is nothing to judge, and the bag is listed without a verdict.
        if (!tipoNovo.isNull() && tipoNovo.toInt() > 0) {
            QString semRegra;
            // The text in semRegra separates the two refusals: filled, it means that no rule
            // covers the pair; empty, that the types are incompatible.
            if (!frmTraBolsa::ValidaCompatibilidade(rs->value(5).toInt(), rs->value(6).toInt(), tipoNovo.toInt(), &db,
                                                    &semRegra))
                bolsa += semRegra.isEmpty() ? QStringLiteral(", incompatível com ") + novo
                                            : QStringLiteral(", sem regra de compatibilidade com ") + novo;
        }
        bolsas << bolsa;
    }
    // The last document has no following row to close it.
    fecha();
    // With 16 documents the list has 15 lines and "e mais um documento"; with 18 it ends in "e
    // mais 3 documentos".
    if (documentos > MaximoDeLinhas)
        linhas->append(documentos - MaximoDeLinhas == 1
                           ? QStringLiteral("e mais um documento")
                           : QStringLiteral("e mais %1 documentos").arg(documentos - MaximoDeLinhas));
    return true;
}

QString texto(DbConnection &db, const QVariant &tipo)
{
    if (tipo.isNull() || tipo.toInt() <= 0)
        return QStringLiteral("sem tipo");
    const QString t = db.scalar(QStringLiteral("SELECT TRIM(GRUPO) || ' ' || TRIM(FATOR_RH) FROM TIPO_SANGUINEO "
                                               "WHERE CODIGO=?"),
                                {tipo})
                          .toString();
    // In SQL, joining a null gives null, so a type lacking its group or factor also reads "sem
    // tipo", as does an unknown code.
    return t.isEmpty() ? QStringLiteral("sem tipo") : t;
}

// The four texts are replaced in one pass, so a marker-like piece of a name stays as typed. Pass a
// list that is not empty, or the sentence about the documents introduces nothing.
QString pergunta(const QString &nome, const QString &antes, const QString &depois, const QStringList &linhas)
{
    return QStringLiteral("O tipo sanguíneo de %1 passa de %2 para %3.\n\nEstes documentos foram avaliados com o "
                          "tipo anterior:\n%4\n\nA alteração ficará registrada com o seu nome, a data e os dois "
                          "tipos.\nConfirma a alteração do tipo sanguíneo?")
        .arg(nome.trimmed(), antes, depois, linhas.join(QLatin1Char('\n')));
}

QString mudouDuranteAPergunta()
{
    return QStringLiteral("Outra estação de trabalho gravou transfusões ou reservas deste beneficiário enquanto a "
                          "alteração do tipo sanguíneo era confirmada, e nada foi gravado.\nGrave de novo para ver "
                          "os documentos avaliados com o tipo anterior.");
}

// A code of 0 or less and a blank name are stored as null, so that they do not look like a real
// user or employee. The name is trimmed before being cut to 100 characters, so leading blanks do
// not use up that length.
void nomeiaQuemAltera(Recordset &rs, const QString &origem)
{
    rs.setValue(QStringLiteral("ALTERACAO_USUARIO"), gUsuario > 0 ? QVariant(gUsuario) : QVariant());
    rs.setValue(QStringLiteral("ALTERACAO_USUARIO_NOME"),
                gUsuarioNome.trimmed().isEmpty() ? QVariant() : QVariant(gUsuarioNome.trimmed().left(100)));
    rs.setValue(QStringLiteral("ALTERACAO_FUNCIONARIO"), gFuncionario > 0 ? QVariant(gFuncionario) : QVariant());
    rs.setValue(QStringLiteral("ALTERACAO_ORIGEM"), origem);
}

} // namespace TipoDoReceptor

#pragma once

#include "platform/db/Recordset.h"
#include "sht/SHTWeb.h"

#include <QString>

class JsonValue;

/** What the three sends of SHTWeb tell apart when they handle an answer. */
struct SHTWeb::Envio
{
    QString titulo;         ///< title of the send's boxes
    QString rotuloFalha;    ///< failure without a message of the state system
    QString rotuloGravado;  ///< refusal stored in TEMP_SHT
    QString separador;      ///< between Modulo and the message in TEMP_SHT
    QString colunaChave;    ///< TEMP_SHT column naming the record
    int erroFalha = 1;
    int erroRecusa = 6;
    bool semApostrofos = false; ///< the message is stored without apostrophes
    bool ligaVerErros = false;  ///< a refusal is always shown
    bool textoInteiro = false;  ///< the failure keeps its status prefix
    QString fimGravacao;        ///< after the message when TEMP_SHT refused it
};

namespace ShtInterno {

/** What follows the first colon (the whole text without one). */
QString aposDoisPontos(const QString &texto);
/** A query-string value, percent-encoded. */
QString codificado(const QString &valor);
/** The first text of a list, or the text of a single value. */
QString primeiraMensagem(const JsonValue &valor);
/** A text member of a message body. */
JsonValue texto(const QString &valor);
/** A column's text; a null (even of a number column) reads as empty, not "0". */
QString campo(const RecordsetPtr &rs, const char *nome);
/** The numeric value of a state code ("13", 13), or -1. */
int numero(const QString &codigo);
/** A code of an accepted answer: a text or a number, not empty unless
 *  vazioAceito; anything else (absent, null, list, object, Boolean) is no
 *  code. */
bool codigoValido(const JsonValue &valor, bool vazioAceito = false);
/** The start of an answer for a failure's text, on one line. */
QString trecho(const QString &resposta);

} // namespace ShtInterno

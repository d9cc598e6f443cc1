#pragma once

#include <QString>

class DbConnection;

/** The collection's rules over plain values: the field check before a save,
 *  the phase a save leads to, which commands and frames the window opens,
 *  and the intercurrence's days question. The window reads its controls
 *  into these values and shows what is answered. */
namespace Coleta {

inline const QString AguardandoHematocrito = QStringLiteral("Aguardando Hematócrito");
inline const QString Hematocrito = QStringLiteral("Hematócrito");
inline const QString AguardandoColeta = QStringLiteral("Aguardando Coleta");
inline const QString FaseColeta = QStringLiteral("Coleta");
inline const QString AguardandoProcessamento = QStringLiteral("Aguardando Processamento");
inline const QString Processamento = QStringLiteral("Processamento");
inline const QString Encerrada = QStringLiteral("Encerrada");
inline const QString StemCell = QStringLiteral("Stem Cell");
/** The phase label's caption while no donation is loaded. */
inline const QString SemDoacao = QStringLiteral("Nenhuma doação aberta");
/** The refusal of a bag label that is no label: it says what one is, as a
 *  site without its ranges types them. */
inline const QString EtiquetaInvalida = QStringLiteral(
    "Número Etiqueta Bolsa inválido!\nO número da etiqueta tem 11 dígitos: o ano (4 dígitos, não posterior ao "
    "atual), o número (6 dígitos) e o dígito verificador. Digite os 10 primeiros e pressione \"...\" para "
    "completar o dígito verificador.");

/** The bag kind of a donation's TIPO_BOLSA: 0 whole blood, 1 apheresis
 *  (a part of "Plaquetaferese, Plasmaferese", an empty text too), 2 stem cell. */
int TipoBolsa(const QString &tipoBolsa);
/** Whether the bag kind is a part of "Stem Cell, Plaquetaferese, Plasmaferese". */
bool AfereseOuCelula(const QString &tipoBolsa);

/** What the field check reads from the window. */
struct Campos
{
    QString fase;
    QString tipoBolsa;
    int causa = 0;
    QString hematocrito;
    QString hemoglobinaPre;
    QString plaquetaPre;
    bool quadroBolsa = false;     ///< the bag frame is enabled
    QString fabricanteCodigo;
    QString fabricanteLote;
    QString etiqueta;
    QString etiquetaGravada;      ///< the recorded label (loaded or drawn)
    QString segmento;
    int insumo[3] = {0, 0, 0};    ///< anticoagulant, saline, needle codes
};

inline const QString Insumos[3] = {QStringLiteral("Anticoagulante"), QStringLiteral("Solução Fisiológica"),
                                   QStringLiteral("Agulha")};

/** The message of the first failed check, "" when the save may go on. The
 *  duplicate-label lookup reads db (bound); a failed read answers its text. */
QString ValidaDados(const Campos &c, DbConnection &db);

/** The phase a save writes: a cause closes the donation; a hematocrit or
 *  haemoglobin leads to the bag (with a label to processing); else it stays
 *  at the hematocrit step, except a stem cell, which has no such step. */
QString NovaFase(bool causa, bool hematocritoOuHemoglobina, bool etiqueta, const QString &tipoBolsa);

/** The phases a save accepts, by exact text; "Encerrada" only with a cause
 *  of the groups "Coleta" or "Todos", the others only with the bag kind
 *  allowed. */
bool PodeSalvar(const QString &fase, const QString &tipoBolsa, const QString &grupoCausa);
/** The phases whose collection row may be deleted (the row must exist). */
bool PodeExcluir(const QString &fase, const QString &grupoCausa);

/** The frame's document commands as the window's state allows them, before
 *  the user's rights are applied. */
struct Comandos
{
    bool novo = true;
    bool abrir = true;
    bool salvar = false;
    bool excluir = false;
    bool imprimir = false;
    bool historico = false;
    bool doacao = false;
};
/** carregada: a donation is loaded; marcador: the collection row's
 *  DOACAO (-1 new); temEtiqueta: the stored row has a label. */
Comandos EstadoComandos(bool carregada, const QString &fase, const QString &tipoBolsa, int marcador,
                        bool temEtiqueta, const QString &grupoCausa);

/** Which frames can be edited. */
struct Quadros
{
    bool hematocrito = false;
    bool preAferese = false;
    bool bolsa = false;
    bool insumos = false;   ///< the supplies and the after-values
    bool conclusao = false;
};
Quadros HabilitaQuadros(bool carregada, const QString &fase, const QString &tipoBolsa);

/** Whether a cause of that time and state code asks for the impediment
 *  days: "Temporário" and a code outside 2, 3, 4, 5, 6, 9, 98, 101, 102. */
bool PedeDias(const QString &tempo, const QString &codigoSht);

/** The donation's TIPAGEM_NR for a confirmed cause of that state code. */
QString TipagemNr(const QString &codigoSht);

} // namespace Coleta

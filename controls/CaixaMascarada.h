#pragma once

#include <QString>

class QLineEdit;
class QWidget;

/** The masked boxes (msk…): a line box that takes the digits the user types
 *  into its mask, shows the empty mask ("__/__/____") while nothing is typed
 *  and whose value is then empty, never the mask's placeholder text. Masks
 *  are written as the windows name them: "#" a digit, any other character a
 *  literal, "_" the prompt. */
namespace CaixaMascarada {

inline constexpr const char *Data = "##/##/####";
inline constexpr const char *DataHora = "##/##/#### ##:##";
inline constexpr const char *CEP = "##.###-###";

/** Gives caixa the mask (and the prompt "_"); its text is cleared. */
void aplica(QLineEdit *caixa, const char *mascara);
/** A new masked box of pai named nome. */
QLineEdit *nova(QWidget *pai, const QString &nome, const char *mascara);

/** Whether nothing was typed: only the mask's literals, or blanks. */
bool vazia(const QLineEdit *caixa);
/** The box's text, or "" when nothing was typed. */
QString valor(const QLineEdit *caixa);

} // namespace CaixaMascarada

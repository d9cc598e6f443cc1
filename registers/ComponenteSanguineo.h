#pragma once

/** What a blood component and the bag it is weighed in can be: the component
 *  register takes its density and empty-bag weight only within these, and
 *  processing computes a volume from them only within these. */
namespace ComponenteSanguineo {

/** Grams per millilitre. No blood component is lighter than water (plasma
 *  and platelets in their solutions are about 1,02 to 1,03) nor denser than
 *  the red cells themselves (about 1,10; a red-cell concentrate 1,06 to
 *  1,09). */
inline constexpr double DensidadeMinima = 1.0;
inline constexpr double DensidadeMaxima = 1.15;

/** Grams. 0 where the weights are taken with the scale tared on the bag;
 *  even a whole-blood set with its satellite bags and anticoagulant, empty,
 *  weighs about 90 to 150 g. */
inline constexpr double PesoBolsaVaziaMinimo = 0;
inline constexpr double PesoBolsaVaziaMaximo = 200;

inline bool densidadePossivel(double gramasPorMl)
{
    return gramasPorMl >= DensidadeMinima && gramasPorMl <= DensidadeMaxima;
}

inline bool pesoBolsaVaziaPossivel(double gramas)
{
    return gramas >= PesoBolsaVaziaMinimo && gramas <= PesoBolsaVaziaMaximo;
}

} // namespace ComponenteSanguineo

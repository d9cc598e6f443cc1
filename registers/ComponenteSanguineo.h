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

/** Replacement donors asked of a recipient's family for each bag of the
 *  component: one or two where a site asks them at all, a few more for a
 *  component whose bag is a pool of several donations; beyond ten it is a
 *  number typed wrong ("1.000" is a thousand). */
inline constexpr int DoadoresReposicaoMinimo = 0;
inline constexpr int DoadoresReposicaoMaximo = 10;

inline bool doadoresReposicaoPossiveis(double doadores)
{
    return doadores >= DoadoresReposicaoMinimo && doadores <= DoadoresReposicaoMaximo;
}

inline bool densidadePossivel(double gramasPorMl)
{
    return gramasPorMl >= DensidadeMinima && gramasPorMl <= DensidadeMaxima;
}

inline bool pesoBolsaVaziaPossivel(double gramas)
{
    return gramas >= PesoBolsaVaziaMinimo && gramas <= PesoBolsaVaziaMaximo;
}

} // namespace ComponenteSanguineo

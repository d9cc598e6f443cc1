#pragma once

/** A box the user cannot type in looks like one: a read-only single-line box
 *  is drawn on its window's ground, as text shown, and on a box's ground
 *  again once it takes typing. */
namespace CaixaSoLeitura {

/** From now on, for every box of the application, whenever it is made
 *  read-only or editable. Installed once, by the frame. */
void vigia();

} // namespace CaixaSoLeitura

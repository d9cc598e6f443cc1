#pragma once

#include <functional>

/** A logout or a shutdown (SIGTERM, SIGHUP) ends the program through its
 *  own event loop, as its user would end it. The database client library
 *  takes SIGTERM for itself once a database is attached: it would shut
 *  every attachment and leave the windows running on dead connections.
 *  Here the signal only wakes the main thread (a pipe written by the
 *  handler), which then runs what ends the program; the library's own
 *  shutdown on a signal is refused. */
namespace FimPorSinal {

/** From now on SIGTERM and SIGHUP run aoSinal on the main thread, from its
 *  event loop (a box's own included); a signal that comes while aoSinal
 *  runs adds nothing. Called again, it puts the handlers back where
 *  something took the signals since, and aoSinal replaces the one before. */
void instala(std::function<void()> aoSinal);

/** Whether a signal was taken: the program is ending. */
bool recebido();

} // namespace FimPorSinal

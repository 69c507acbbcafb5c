#include "players_source.h"

void PlayersSource::Start(const PlayersSettings& settings, PlayerReport report)
{
    kodi_.Start(settings.kodiPort, [report](const BridgeTrack& track) { report(kKodiPlayer, track); });
    watch_.Start(settings.answerBound, std::move(report), [this](DWORD processId) { kodi_.Appeared(processId); });
}

void PlayersSource::Stop()
{
    // The watch first: it tells the connection of new Kodis.
    watch_.Stop();
    kodi_.Stop();
}

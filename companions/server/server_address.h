// Where the status server listens unless told otherwise: trackbeacon-status
// --serve and every other host of the server share these.
#pragma once

// The status server's port unless --port says otherwise. No common streaming
// or developer tool uses it (OBS's WebSocket 4455, Streamlabs, StreamElements,
// Twitch tools, Spotify's 4370-4380 and 57621, dev servers' 3000-9000 ranges),
// and it lies below Windows' range of ephemeral ports (49152 and up), so an
// outgoing connection never holds it.
inline constexpr unsigned short kDefaultServePort = 41875;
inline constexpr wchar_t kDefaultListenAddress[] = L"127.0.0.1";

// Window classes of the two floor receivers: each needs its own, so that they
// run beside TrackBeacon and beside each other.
#pragma once

// Returns 0 at once: what the platform alone charges for a WM_COPYDATA.
inline constexpr wchar_t kTransportFloorClassName[] = L"TrackBeaconTransportFloor";
// Makes exactly the registry calls of one playing notice, with fixed strings.
inline constexpr wchar_t kRegistryFloorClassName[] = L"TrackBeaconRegistryFloor";

inline constexpr wchar_t kTransportFloorImage[] = L"floor_transport.exe";
inline constexpr wchar_t kRegistryFloorImage[] = L"floor_registry.exe";

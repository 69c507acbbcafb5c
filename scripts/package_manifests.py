#!/usr/bin/python3
"""package_manifests.py --zip ZIP --version VERSION --base-url URL --homepage URL --out DIST

Writes the package managers' manifests for a release zip that release.sh has
just built, from the zip itself (its SHA256 and the exes it holds):

  DIST/winget/manifests/t/TrackBeacon/TrackBeacon/VERSION/  the winget set
      (version, installer and defaultLocale files), laid out as in the
      winget-pkgs repository;
  DIST/scoop/bucket/trackbeacon.json                        the Scoop manifest,
      laid out as in a bucket.

Submitting them is a copy of DIST/winget/manifests or DIST/scoop/bucket into
those repositories. URL is where the zip is downloaded from: the zip's folder,
with {version} standing for the version. The manifests carry no date, so the
same zip always gives the same bytes. Prints each file it writes.
"""
import argparse
import hashlib
import json
import os
import re
import sys
import zipfile

PACKAGE_IDENTIFIER = "TrackBeacon.TrackBeacon"
PACKAGE_NAME = "TrackBeacon"
PUBLISHER = "TrackBeacon developers"
COPYRIGHT = "Copyright (c) 2026 TrackBeacon developers"
LICENSE = "MIT"
LOCALE = "en-US"
WINGET_MANIFEST_VERSION = "1.10.0"
SCOOP_MANIFEST_NAME = "trackbeacon"
PROGRAM_EXE = "TrackBeacon.exe"
# The program a user starts: TrackBeacon in the notification area.
TRAY_EXE = "trackbeacon-tray.exe"
TRAY_SHORTCUT_NAME = "TrackBeacon"
SHORT_DESCRIPTION = ("Tells stream overlays, widgets and scripts what your media player is playing, "
                     "through the registry.")
DESCRIPTION = (
    "A small background program with no window. Media players that announce their current track "
    "to a messenger-style window send it to TrackBeacon, which writes the playback state, title, "
    "artist and album under HKEY_CURRENT_USER\\SOFTWARE\\TrackBeacon. The tray program "
    "trackbeacon-tray keeps TrackBeacon running from the notification area, passes on what players "
    "announce, and serves the overlay page for OBS and an address for chat bots. For scripts, two "
    "console tools: trackbeacon-send sends announcements, trackbeacon-status reads the status as "
    "text or JSON, keeps a text file up to date for stream overlays, or serves the overlay itself.")
TAGS = ["now-playing", "music", "media-player", "registry", "obs", "overlay", "streaming", "portable", "tray"]
# Shown once the package is installed. winget makes no Start-menu entry for
# a portable package, so the notes say how the tray is started, and how it
# starts by itself from then on.
WINGET_INSTALLATION_NOTES = (
    "Start the tray program with trackbeacon-tray (from Win+R or a terminal): it starts TrackBeacon and "
    "serves the overlay at http://127.0.0.1:41875/. Choose Start with Windows in its menu to have it start "
    "at every log-on.")
SCOOP_NOTES = [
    "Start TrackBeacon from the Start menu (Scoop Apps > TrackBeacon): the tray program starts TrackBeacon",
    "and serves the overlay at http://127.0.0.1:41875/. Choose Start with Windows in its menu to have it",
    "start at every log-on.",
]

# The program's command. winget links the alias to the exe itself, and
# TrackBeacon finds another copy by the file name TrackBeacon.exe (letter case
# ignored): "trackbeacon" keeps that name whichever name a process started
# through the link shows.
WINGET_PROGRAM_ALIAS = "trackbeacon"
# Scoop starts an exe through a shim, a separate process named after the
# command that runs while the exe starts. A shim named trackbeacon.exe would
# be taken for a running copy and the program would exit at once, so the
# program's command bears another name.
SCOOP_PROGRAM_ALIAS = "trackbeacon-start"

SAFE_URL = re.compile(r"^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%/{}+-]*)?$")
VERSION_TEXT = re.compile(r"^[0-9]+(\.[0-9]+){0,3}$")


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for chunk in iter(lambda: file.read(1 << 16), b""):
            digest.update(chunk)
    return digest.hexdigest()


def yaml_scalar(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    # A JSON string is a YAML double-quoted scalar: every string stays a
    # string (a version such as 1.0 is not read as a number).
    return json.dumps(value)


def yaml_lines(mapping, indent=""):
    """Block-style YAML for nested dicts and lists, in the order given."""
    lines = []
    for key, value in mapping.items():
        if isinstance(value, dict):
            lines.append(f"{indent}{key}:")
            lines += yaml_lines(value, indent + "  ")
        elif isinstance(value, list):
            lines.append(f"{indent}{key}:")
            for item in value:
                if isinstance(item, dict):
                    nested = yaml_lines(item, indent + "  ")
                    lines.append(f"{indent}- {nested[0].lstrip()}")
                    lines += nested[1:]
                else:
                    lines.append(f"{indent}- {yaml_scalar(item)}")
        else:
            lines.append(f"{indent}{key}: {yaml_scalar(value)}")
    return lines


def write_winget(path, manifest_type, fields):
    schema = f"https://aka.ms/winget-manifest.{manifest_type}.{WINGET_MANIFEST_VERSION}.schema.json"
    fields = dict(fields, ManifestType=manifest_type, ManifestVersion=WINGET_MANIFEST_VERSION)
    text = f"# yaml-language-server: $schema={schema}\n\n" + "\n".join(yaml_lines(fields)) + "\n"
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zip", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--base-url", required=True)
    parser.add_argument("--homepage", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    if not VERSION_TEXT.match(args.version):
        sys.exit(f"package_manifests.py: version {args.version!r} is not numbers joined by dots")
    # The URLs go into the manifests as they are: plain https, nothing a
    # manifest or a shell would read as something else.
    for name, url in (("--base-url", args.base_url), ("--homepage", args.homepage)):
        if not SAFE_URL.match(url):
            sys.exit(f"package_manifests.py: {name} {url!r} is not a plain https URL")

    zip_name = os.path.basename(args.zip)
    with zipfile.ZipFile(args.zip) as archive:
        entries = archive.namelist()
    exes = [entry for entry in entries if entry.lower().endswith(".exe")]
    top_folders = {entry.split("/", 1)[0] for entry in entries}
    exe_files = {exe.rsplit("/", 1)[-1] for exe in exes}
    if len(top_folders) != 1 or PROGRAM_EXE not in exe_files or TRAY_EXE not in exe_files:
        sys.exit(f"package_manifests.py: {zip_name} is not one folder holding {PROGRAM_EXE} and {TRAY_EXE}")
    top_folder = top_folders.pop()
    # The program first: it is the package's main exe; then the tools.
    exes.sort(key=lambda exe: (not exe.endswith("/" + PROGRAM_EXE), exe))
    exe_names = [exe.split("/", 1)[1] for exe in exes]
    sha256 = sha256_of(args.zip)

    version = args.version
    base_url = args.base_url.rstrip("/")
    zip_url = base_url.replace("{version}", version) + "/" + zip_name
    tag_url = f"{args.homepage.rstrip('/')}/blob/v{version}"

    def command_of(exe_name, program_alias):
        return program_alias if exe_name == PROGRAM_EXE else exe_name[: -len(".exe")]

    winget_dir = os.path.join(args.out, "winget", "manifests", PACKAGE_IDENTIFIER[0].lower(),
                              *PACKAGE_IDENTIFIER.split("."), version)
    os.makedirs(winget_dir, exist_ok=True)
    identity = {"PackageIdentifier": PACKAGE_IDENTIFIER, "PackageVersion": version}
    written = []

    path = os.path.join(winget_dir, f"{PACKAGE_IDENTIFIER}.yaml")
    write_winget(path, "version", dict(identity, DefaultLocale=LOCALE))
    written.append(path)

    path = os.path.join(winget_dir, f"{PACKAGE_IDENTIFIER}.installer.yaml")
    write_winget(path, "installer", dict(
        identity,
        InstallerType="zip",
        NestedInstallerType="portable",
        NestedInstallerFiles=[
            {"RelativeFilePath": exe.replace("/", "\\"),
             "PortableCommandAlias": command_of(name, WINGET_PROGRAM_ALIAS)}
            for exe, name in zip(exes, exe_names)],
        Commands=[command_of(name, WINGET_PROGRAM_ALIAS) for name in exe_names],
        Installers=[{"Architecture": "x64", "InstallerUrl": zip_url, "InstallerSha256": sha256.upper()}],
    ))
    written.append(path)

    path = os.path.join(winget_dir, f"{PACKAGE_IDENTIFIER}.locale.{LOCALE}.yaml")
    write_winget(path, "defaultLocale", dict(
        identity,
        PackageLocale=LOCALE,
        Publisher=PUBLISHER,
        PublisherUrl=args.homepage,
        PackageName=PACKAGE_NAME,
        PackageUrl=args.homepage,
        License=LICENSE,
        LicenseUrl=f"{tag_url}/LICENSE",
        Copyright=COPYRIGHT,
        ShortDescription=SHORT_DESCRIPTION,
        Description=DESCRIPTION,
        Moniker=WINGET_PROGRAM_ALIAS,
        Tags=TAGS,
        ReleaseNotesUrl=f"{tag_url}/CHANGELOG.md",
        InstallationNotes=WINGET_INSTALLATION_NOTES,
    ))
    written.append(path)

    # Scoop: the zip's top folder holds the version, so the autoupdate's
    # folder and URL are the same with $version in its place.
    bin_entries = [[name, SCOOP_PROGRAM_ALIAS] if name == PROGRAM_EXE else name for name in exe_names]
    scoop = {
        "version": version,
        "description": SHORT_DESCRIPTION,
        "homepage": args.homepage,
        "license": {"identifier": LICENSE, "url": f"{tag_url}/LICENSE"},
        "url": zip_url,
        "hash": sha256,
        "extract_dir": top_folder,
        "bin": bin_entries,
        # A GUI program is started from the Start menu, not a console; the
        # shortcut names the exe itself, with no shim in between.
        "shortcuts": [[name, TRAY_SHORTCUT_NAME] for name in exe_names if name == TRAY_EXE],
        "notes": SCOOP_NOTES,
        "checkver": {"github": args.homepage},
        "autoupdate": {
            "url": base_url.replace("{version}", "$version") + "/" + zip_name.replace(version, "$version"),
            "extract_dir": top_folder.replace(version, "$version"),
            "hash": {"url": "$baseurl/SHA256SUMS"},
        },
    }
    scoop_dir = os.path.join(args.out, "scoop", "bucket")
    os.makedirs(scoop_dir, exist_ok=True)
    path = os.path.join(scoop_dir, f"{SCOOP_MANIFEST_NAME}.json")
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(json.dumps(scoop, indent=4) + "\n")
    written.append(path)

    for path in written:
        print(path)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""release_content_test.py SOURCE_DIR DIST

What the package managers' schemas cannot check in a release that
scripts/release.sh wrote into DIST from SOURCE_DIR: that the manifests and the
zip agree with each other and with the source. The version of
CMakeLists.txt is in the zip's name, its folder, every manifest, every exe's
version resource and both About boxes; each manifest's hash is the zip's;
every exe a manifest names is in the zip, and every exe in the zip is named;
Scoop's autoupdate gives back this release for this version."""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import release_files  # noqa: E402

PROGRAM_EXE = "TrackBeacon.exe"
TRAY_EXE = "trackbeacon-tray.exe"
# windres decodes an exe's resources in well under a second.
WINDRES_TIMEOUT_S = 60


def resource_script(exe_path):
    """The exe's resources as binutils decodes them into a resource script."""
    return subprocess.run(["x86_64-w64-mingw32-windres", "-J", "coff", "-O", "rc", "-i", exe_path],
                          check=True, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          timeout=WINDRES_TIMEOUT_S).stdout


def version_resource(script):
    """(FILEVERSION numbers, {string name: value}) of the version resource in
    a decoded resource script."""
    numbers = re.search(r"^\s*FILEVERSION\s+([0-9, ]+)$", script, re.MULTILINE)
    strings = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', script))
    return (numbers.group(1).replace(" ", "") if numbers else None), strings


def binary_version(version):
    parts = version.split(".") + ["0"] * 4
    return ",".join(parts[:4])


def main():
    source, dist = sys.argv[1], sys.argv[2]
    version = release_files.project_version(source)
    package = f"TrackBeacon-{version}"
    zip_name = f"{package}.zip"
    zip_path = os.path.join(dist, zip_name)
    failures = release_files.Failures()

    if not os.path.isfile(zip_path):
        print(f"FAIL: no {zip_name} in {dist} for version {version} of CMakeLists.txt")
        return 1
    zip_hash = release_files.sha256_of(zip_path)
    with zipfile.ZipFile(zip_path) as archive:
        entries = archive.namelist()
    zip_exes = {entry for entry in entries if entry.lower().endswith(".exe")}
    failures.check(all(entry.startswith(package + "/") for entry in entries),
                   f"zip: not every entry is under {package}/: {entries}")
    with open(os.path.join(dist, "SHA256SUMS"), encoding="utf-8") as file:
        failures.check(f"{zip_hash}  {zip_name}\n" in file.read(), "SHA256SUMS: no line with the zip's hash")

    # Every exe's version resource, decoded from the zip's own copy.
    with tempfile.TemporaryDirectory() as unpacked:
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(unpacked)
        for exe in sorted(zip_exes):
            path = os.path.join(unpacked, exe)
            script = resource_script(path)
            numbers, strings = version_resource(script)
            failures.check(numbers == binary_version(version),
                           f"{exe}: FILEVERSION {numbers}, expected {binary_version(version)}")
            for name in ("FileVersion", "ProductVersion"):
                failures.check(strings.get(name) == version,
                               f"{exe}: {name} {strings.get(name)!r}, expected {version!r}")
            # The About boxes: TrackBeacon's dialog names the version in its
            # template, the tray's sets its line from the code's text.
            name = os.path.basename(exe)
            if name == PROGRAM_EXE:
                line = f'"TrackBeacon, Version {version}"'
                failures.check(line in script, f"{exe}: the About box does not say {line}")
            elif name == TRAY_EXE:
                line = f"TrackBeacon Tray, version {version}"
                with open(path, "rb") as file:
                    failures.check(line.encode("utf-16-le") in file.read(),
                                   f"{exe}: no About line {line!r} in its text")

    # winget: three files of one package and version, in winget-pkgs' layout.
    winget = release_files.winget_manifests(dist, version)
    failures.check(sorted(winget) == sorted(release_files.WINGET_TYPES),
                   f"winget: manifest types {sorted(winget)}, expected {sorted(release_files.WINGET_TYPES)}")
    identifier = release_files.PACKAGE_IDENTIFIER
    locale = winget.get("version", ("", {}))[1].get("DefaultLocale")
    expected_names = {"version": f"{identifier}.yaml", "installer": f"{identifier}.installer.yaml",
                      "defaultLocale": f"{identifier}.locale.{locale}.yaml"}
    for manifest_type, (path, data) in winget.items():
        name = os.path.basename(path)
        failures.check(data.get("PackageIdentifier") == identifier,
                       f"winget {name}: PackageIdentifier {data.get('PackageIdentifier')!r}")
        failures.check(data.get("PackageVersion") == version,
                       f"winget {name}: PackageVersion {data.get('PackageVersion')!r}, expected {version!r}")
        failures.check(name == expected_names.get(manifest_type),
                       f"winget {name}: a {manifest_type} manifest is named {expected_names.get(manifest_type)}")
    locale_data = winget.get("defaultLocale", ("", {}))[1]
    failures.check(locale_data.get("PackageLocale") == locale,
                   f"winget: PackageLocale {locale_data.get('PackageLocale')!r} is not DefaultLocale {locale!r}")
    for name in ("LicenseUrl", "ReleaseNotesUrl"):
        failures.check(f"/v{version}/" in locale_data.get(name, ""),
                       f"winget: {name} {locale_data.get(name)!r} is not this version's")

    installer = winget.get("installer", ("", {}))[1]
    installers = installer.get("Installers", [])
    failures.check(len(installers) == 1, f"winget: {len(installers)} installers, expected one")
    for entry in installers:
        failures.check(entry.get("InstallerSha256", "").lower() == zip_hash,
                       f"winget: InstallerSha256 {entry.get('InstallerSha256')} is not the zip's {zip_hash}")
        failures.check(entry.get("InstallerUrl", "").endswith("/" + zip_name),
                       f"winget: InstallerUrl {entry.get('InstallerUrl')} does not name {zip_name}")
    nested = installer.get("NestedInstallerFiles", [])
    winget_exes = {item.get("RelativeFilePath", "").replace("\\", "/") for item in nested}
    failures.check(winget_exes == zip_exes,
                   f"winget: NestedInstallerFiles {sorted(winget_exes)}, the zip's exes {sorted(zip_exes)}")
    aliases = [item.get("PortableCommandAlias") for item in nested]
    failures.check(None not in aliases and len(set(aliases)) == len(aliases),
                   f"winget: not one command alias for each exe: {aliases}")
    failures.check(bool(nested) and nested[0].get("RelativeFilePath", "").endswith("\\" + PROGRAM_EXE),
                   f"winget: the first nested file, the package's main exe, is not {PROGRAM_EXE}")
    # No Start-menu entry comes with a portable package: the notes shown
    # after the install say how the tray is started.
    tray_alias = next((item.get("PortableCommandAlias") for item in nested
                       if item.get("RelativeFilePath", "").endswith("\\" + TRAY_EXE)), None)
    failures.check(bool(tray_alias) and tray_alias in locale_data.get("InstallationNotes", ""),
                   f"winget: the installation notes do not name the tray's command {tray_alias!r}")

    # Scoop: the same zip and version; its bin entries are in the folder it
    # extracts, and autoupdate, given this version, gives back this release.
    _, scoop = release_files.scoop_manifest(dist)
    failures.check(scoop.get("version") == version, f"scoop: version {scoop.get('version')!r}, expected {version!r}")
    failures.check(scoop.get("hash", "").lower() == zip_hash, f"scoop: hash {scoop.get('hash')} is not the zip's")
    failures.check(scoop.get("url") == (installers[0].get("InstallerUrl") if installers else None),
                   f"scoop: url {scoop.get('url')} is not winget's InstallerUrl")
    extract_dir = scoop.get("extract_dir")
    failures.check(extract_dir == package, f"scoop: extract_dir {extract_dir!r}, expected {package!r}")
    bins = [entry if isinstance(entry, str) else entry[0] for entry in scoop.get("bin", [])]
    scoop_exes = {f"{extract_dir}/{path}" for path in bins}
    failures.check(scoop_exes == zip_exes, f"scoop: bin {sorted(scoop_exes)}, the zip's exes {sorted(zip_exes)}")
    # A shim is a process of its own named after its command: named like the
    # program, it would be taken for a running copy.
    commands = [os.path.splitext(entry if isinstance(entry, str) else entry[1])[0].lower()
                for entry in scoop.get("bin", [])]
    failures.check(os.path.splitext(PROGRAM_EXE)[0].lower() not in commands,
                   f"scoop: a command named like {PROGRAM_EXE}: {commands}")
    # The Start menu's entry starts the tray itself, from the folder it extracts.
    shortcuts = scoop.get("shortcuts", [])
    failures.check([entry[0] for entry in shortcuts] == [TRAY_EXE],
                   f"scoop: shortcuts {shortcuts}, expected one to {TRAY_EXE}")
    failures.check(f"{extract_dir}/{TRAY_EXE}" in zip_exes, f"scoop: the shortcut's {TRAY_EXE} is not in the zip")
    autoupdate = scoop.get("autoupdate", {})
    for name in ("url", "extract_dir"):
        updated = autoupdate.get(name, "").replace("$version", version)
        failures.check(updated == scoop.get(name),
                       f"scoop: autoupdate {name} for {version} gives {updated!r}, not {scoop.get(name)!r}")

    code = failures.exit_code()
    if code == 0:
        print(f"release {version}: manifests agree with {zip_name} and CMakeLists.txt; "
              f"{len(zip_exes)} exes, each named by both manifests and carrying {version}")
    return code


if __name__ == "__main__":
    sys.exit(main())

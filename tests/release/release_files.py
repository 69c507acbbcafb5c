"""What the release tests read: the version in CMakeLists.txt and the files
that scripts/release.sh writes into a dist folder."""
import hashlib
import json
import os
import re

import yaml

PACKAGE_IDENTIFIER = "TrackBeacon.TrackBeacon"
WINGET_TYPES = ("version", "installer", "defaultLocale")


def project_version(source_dir):
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as file:
        match = re.search(r"^project\(TrackBeacon VERSION ([0-9.]+)", file.read(), re.MULTILINE)
    if not match:
        raise SystemExit(f"no project(TrackBeacon VERSION ...) in {source_dir}/CMakeLists.txt")
    return match.group(1)


def sha256_of(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def winget_folder(dist, version):
    return os.path.join(dist, "winget", "manifests", PACKAGE_IDENTIFIER[0].lower(),
                        *PACKAGE_IDENTIFIER.split("."), version)


def winget_manifests(dist, version):
    """{ManifestType: (path, data)} of every YAML file in the version's folder,
    read as YAML and handed on as JSON data (what the schemas describe). A
    value YAML reads as a number stays a number; one it reads as a date
    cannot be JSON, and stops the test."""
    folder = winget_folder(dist, version)
    manifests = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as file:
            data = yaml.safe_load(file)
        try:
            data = json.loads(json.dumps(data))
        except TypeError as error:
            raise SystemExit(f"{path}: not JSON data: {error}")
        manifests[data.get("ManifestType", name)] = (path, data)
    return manifests


def scoop_manifest(dist):
    path = os.path.join(dist, "scoop", "bucket", "trackbeacon.json")
    with open(path, encoding="utf-8") as file:
        return path, json.load(file)


class Failures:
    """Collects failures, each named, so that one run reports them all."""

    def __init__(self):
        self.messages = []

    def check(self, condition, message):
        if not condition:
            self.messages.append(message)
            print(f"FAIL: {message}", flush=True)

    def exit_code(self):
        if self.messages:
            print(f"{len(self.messages)} check(s) failed", flush=True)
            return 1
        return 0

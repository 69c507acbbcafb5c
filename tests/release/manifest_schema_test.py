#!/usr/bin/python3
"""manifest_schema_test.py SOURCE_DIR DIST

Validates the winget and Scoop manifests in DIST against the package
managers' published JSON schemas, which lie beside the project in
SOURCE_DIR/../shared/schemas (never copied into the repository). Each schema
is itself checked first, with the validator of the draft it declares, and
formats (URIs, regular expressions) are checked too. Without the schemas the
test says so and is skipped (exit code 77)."""
import json
import os
import sys

import jsonschema
from jsonschema.validators import validator_for

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import release_files  # noqa: E402

SKIPPED = 77
WINGET_SCHEMA = "winget-manifest.{}.1.10.0.json"
SCOOP_SCHEMA = "scoop-manifest.schema.json"


def load_validator(path, failures):
    with open(path, encoding="utf-8") as file:
        schema = json.load(file)
    name = os.path.basename(path)
    # No default: a schema whose draft this jsonschema does not know fails
    # rather than being read by another draft's rules.
    cls = validator_for(schema, default=None)
    if cls is None:
        failures.check(False, f"{name}: unknown draft {schema.get('$schema')!r}")
        return None
    try:
        cls.check_schema(schema)
    except jsonschema.SchemaError as error:
        failures.check(False, f"{name}: not a valid {cls.__name__} schema: {error.message}")
        return None
    return cls(schema, format_checker=cls.FORMAT_CHECKER)


def validate(validator, data, what, failures):
    errors = sorted(validator.iter_errors(data), key=lambda error: list(error.absolute_path))
    for error in errors:
        where = "/".join(str(part) for part in error.absolute_path) or "(top)"
        failures.check(False, f"{what}: {where}: {error.message}")
    return not errors


def main():
    source, dist = sys.argv[1], sys.argv[2]
    schemas = os.path.normpath(os.path.join(os.path.abspath(source), "..", "shared", "schemas"))
    if not os.path.isdir(schemas):
        print(f"the package managers' schemas are not in {schemas}: skipped")
        return SKIPPED

    version = release_files.project_version(source)
    failures = release_files.Failures()
    checked = []
    for manifest_type, (path, data) in sorted(release_files.winget_manifests(dist, version).items()):
        validator = load_validator(os.path.join(schemas, WINGET_SCHEMA.format(manifest_type)), failures)
        if validator and validate(validator, data, f"winget {os.path.basename(path)}", failures):
            checked.append(os.path.basename(path))
    path, data = release_files.scoop_manifest(dist)
    validator = load_validator(os.path.join(schemas, SCOOP_SCHEMA), failures)
    if validator and validate(validator, data, f"scoop {os.path.basename(path)}", failures):
        checked.append(os.path.basename(path))

    code = failures.exit_code()
    if code == 0:
        print(f"valid against the schemas in {schemas}: {', '.join(checked)}")
    return code


if __name__ == "__main__":
    sys.exit(main())

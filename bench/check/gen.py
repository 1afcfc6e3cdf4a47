#!/usr/bin/env python3
"""A fleet of typical Sorrel configs for the benchmark of sorrel-check.

    gen.py OUTDIR [N=1000]

writes N configs, OUTDIR/host-0001.yaml and on, of the kinds a fleet keeps:
mostly skua 1.5.0-experimental, some skua 1.4.0 and 1.3.0, and about one in
ten albatross 4.10.0-experimental (a MachineConfig for a cluster's role).
Each is a machine's whole config: a hostname, users with ssh keys, files with
inline contents (configuration texts, scripts, a few kilobytes of certificate
bundle now and then), directories, links, units with their texts and
drop-ins, and on some a data disk with a mounted filesystem, a boot device,
kernel arguments. About one config in forty has a warning (a mode written in
decimal, or a key misspelt); every one translates. Sizes run from about
0.5 KB to 14 KB.

The choices come from a fixed-seed generator: every run writes the same
bytes. Prints the number of files and bytes written.
"""
import os
import random
import sys

SEED = 20261221

HOSTS = ["web", "api", "db", "cache", "queue", "edge", "build", "log", "mon", "auth"]
SITES = ["fra1", "ams2", "lon1", "nyc3", "sfo2", "sgp1"]
USERS = ["core", "deploy", "ops", "backup", "monitor", "ci"]
GROUPS = ["wheel", "sudo", "docker", "adm", "systemd-journal"]
MODES = ["0644", "0644", "0644", "0640", "0600", "0755"]
KEY_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
WORDS = ["alpha", "bravo", "cedar", "delta", "ember", "fjord", "grove", "harbor",
         "indigo", "juniper", "kestrel", "lumen", "meadow", "nimbus", "orchid"]


def ssh_key(rng, who):
    body = "".join(rng.choice(KEY_CHARS) for _ in range(43))
    if rng.random() < 0.8:
        return f"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI{body} {who}@{rng.choice(WORDS)}.example.net"
    body = "".join(rng.choice(KEY_CHARS) for _ in range(360))
    return f"ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAABgQ{body} {who}@legacy.example.net"


def block(text, indent):
    pad = " " * indent
    return "".join(pad + line + "\n" if line else "\n" for line in text.split("\n"))


# Contents of files: each a function of the generator giving (path, text).
def app_conf(rng, host):
    name = rng.choice(WORDS)
    return f"/etc/{name}/{name}.conf", "\n".join([
        f'listen = "0.0.0.0:{rng.randint(1024, 9999)}"',
        f"workers = {rng.choice([2, 4, 8, 16])}",
        f'log_level = "{rng.choice(["info", "warn", "debug"])}"',
        f'data_dir = "/var/lib/{name}"',
        f'node = "{host}"',
    ]) + "\n"


def sysctl(rng, host):
    lines = [f"net.core.somaxconn = {rng.choice([1024, 4096, 65535])}",
             f"vm.swappiness = {rng.randint(0, 60)}",
             f"fs.inotify.max_user_watches = {rng.choice([8192, 524288])}"]
    return f"/etc/sysctl.d/{rng.randint(10, 99)}-{rng.choice(WORDS)}.conf", "\n".join(lines) + "\n"


def env_file(rng, host):
    keys = rng.sample(["REGION", "ZONE", "ENV", "TIER", "OWNER", "BACKUP", "PROXY"], rng.randint(2, 6))
    return f"/etc/default/{rng.choice(WORDS)}", "".join(
        f"{k}={rng.choice(WORDS)}-{rng.randint(1, 99)}\n" for k in keys)


def script(rng, host):
    name = rng.choice(WORDS)
    steps = [f"echo step {i}: {rng.choice(WORDS)} >&2\n/usr/bin/{rng.choice(WORDS)} --check "
             f"--timeout {rng.randint(1, 30)} || exit {i + 1}" for i in range(rng.randint(2, 12))]
    return f"/usr/local/bin/{name}-check", "#!/bin/sh\nset -eu\n" + "\n".join(steps) + "\n"


def cert_bundle(rng, host):
    chars = KEY_CHARS
    parts = []
    for _ in range(rng.randint(1, 2)):
        lines = ["".join(rng.choice(chars) for _ in range(64)) for _ in range(rng.randint(12, 22))]
        parts.append("-----BEGIN CERTIFICATE-----\n" + "\n".join(lines) + "\n-----END CERTIFICATE-----\n")
    return f"/etc/pki/ca-trust/source/anchors/{rng.choice(WORDS)}.pem", "".join(parts)


def short(rng, host):
    return rng.choice([("/etc/motd", f"Welcome to {host}.\nProvisioned by Sorrel.\n"),
                       ("/etc/issue.d/site", f"site {rng.choice(SITES)}\n"),
                       ("/etc/machine-role", rng.choice(HOSTS) + "\n")])


CONTENTS = [app_conf, app_conf, sysctl, env_file, script, short, short, short, cert_bundle]


def files(rng, host, albatross, warn):
    out = [f"    - path: /etc/hostname\n      mode: 0644\n      overwrite: true\n"
           f"      contents:\n        inline: {host}\n"]
    seen = {"/etc/hostname"}
    for _ in range(rng.randint(0, 8)):
        path, text = rng.choice(CONTENTS)(rng, host)
        if path in seen:
            continue
        seen.add(path)
        mode = "0755" if "/bin/" in path else rng.choice(MODES)
        entry = f"    - path: {path}\n      mode: {mode}\n"
        if rng.random() < 0.3:
            entry += "      overwrite: true\n"
        if rng.random() < 0.25 and not albatross:
            who = rng.choice(USERS)
            entry += f"      user:\n        name: {who}\n      group:\n        name: {who}\n"
        entry += "      contents:\n        inline: |\n" + block(text.rstrip("\n"), 10)
        out.append(entry)
    if warn == "mode":
        out.append("    - path: /etc/legacy.conf\n      mode: 644\n      contents:\n        inline: legacy\n")
    elif warn == "key":
        out.append("    - path: /etc/legacy.conf\n      mode: 0644\n      overwite: true\n"
                   "      contents:\n        inline: legacy\n")
    return "  files:\n" + "".join(out)


def users(rng, albatross):
    # A cluster's machines take the one user "core", with nothing but keys.
    if albatross:
        return "passwd:\n  users:\n    - name: core\n      ssh_authorized_keys:\n" + "".join(
            f"        - {ssh_key(rng, 'core')}\n" for _ in range(rng.randint(1, 3)))
    out = []
    for name in rng.sample(USERS, rng.randint(1, 3)):
        entry = f"    - name: {name}\n"
        if name != "core" and rng.random() < 0.5:
            entry += f"      uid: {rng.randint(1000, 1999)}\n      home_dir: /home/{name}\n      shell: /bin/bash\n"
        if rng.random() < 0.5:
            entry += "      groups:\n" + "".join(f"        - {g}\n" for g in rng.sample(GROUPS, rng.randint(1, 3)))
        entry += "      ssh_authorized_keys:\n" + "".join(
            f"        - {ssh_key(rng, name)}\n" for _ in range(rng.randint(1, 3)))
        out.append(entry)
    return "passwd:\n  users:\n" + "".join(out)


def units(rng, mounted):
    out = []
    for _ in range(rng.randint(0, 3)):
        name = rng.choice(WORDS)
        after = "network-online.target" + (f" {mounted}" if mounted else "")
        text = (f"[Unit]\nDescription=The {name} service\nAfter={after}\nWants=network-online.target\n\n"
                f"[Service]\nExecStart=/opt/{name}/bin/{name} --port {rng.randint(1024, 9999)}\n"
                f"Restart=on-failure\n\n[Install]\nWantedBy=multi-user.target")
        entry = f"    - name: {name}-{len(out)}.service\n      enabled: {rng.choice(['true', 'false'])}\n"
        entry += "      contents: |\n" + block(text, 8)
        if rng.random() < 0.3:
            entry += ("      dropins:\n        - name: 10-limits.conf\n          contents: |\n"
                      + block(f"[Service]\nLimitNOFILE={rng.choice([4096, 65536])}", 12))
        out.append(entry)
    if rng.random() < 0.2:
        out.append("    - name: chronyd.service\n      enabled: true\n")
    return "systemd:\n  units:\n" + "".join(out) if out else ""


def storage_extra(rng):
    """A data disk with a filesystem mounted by a generated unit, on some."""
    label = rng.choice(["data", "var", "srv", "scratch"])
    fmt = rng.choice(["xfs", "ext4"])
    text = (f"  disks:\n    - device: /dev/{rng.choice(['vdb', 'sdb', 'nvme1n1'])}\n      wipe_table: true\n"
            f"      partitions:\n        - number: 1\n          label: {label}\n          size_mib: 0\n"
            f"  filesystems:\n    - device: /dev/disk/by-partlabel/{label}\n      format: {fmt}\n"
            f"      path: /var/{label}\n      with_mount_unit: true\n")
    return text, f"var-{label}.mount"


def dirs_links(rng):
    text = ""
    picks = rng.sample(WORDS, rng.randint(0, 3))
    if picks:
        text += "  directories:\n" + "".join(
            f"    - path: /var/lib/{w}\n      mode: 0750\n" for w in picks)
    if picks and rng.random() < 0.6:
        w = picks[0]
        text += f"  links:\n    - path: /opt/{w}/current\n      target: /opt/{w}/releases/{rng.randint(1, 9)}.{rng.randint(0, 20)}\n"
    return text


def config(rng, i):
    host = f"{rng.choice(HOSTS)}-{i:04d}.{rng.choice(SITES)}"
    roll = rng.random()
    albatross = roll < 0.1
    version = ("4.10.0-experimental" if albatross else
               "1.4.0" if roll < 0.16 else "1.3.0" if roll < 0.2 else "1.5.0-experimental")
    warn = rng.choice(["mode", "key"]) if rng.random() < 1 / 30 else None
    parts = [f"# {host}: generated for the sorrel-check benchmark\n"]
    if albatross:
        role = rng.choice(["worker", "master", "infra"])
        parts.append(f"variant: albatross\nversion: {version}\nmetadata:\n  name: 50-{role}-{i:04d}\n"
                     f"  labels:\n    machineconfig.sorrel.dev/role: {role}\n")
    else:
        parts.append(f"variant: skua\nversion: {version}\n")
    parts.append(users(rng, albatross))
    storage = files(rng, host, albatross, warn) + ("" if albatross else dirs_links(rng))
    mounted = None
    if rng.random() < 0.25:
        extra, mounted = storage_extra(rng)
        storage += extra
    parts.append("storage:\n" + storage)
    parts.append(units(rng, mounted))
    if rng.random() < 0.1:
        parts.append("boot_device:\n  luks:\n    tpm2: true\n")
    if albatross:
        parts.append("albatross:\n" + (f"  kernel_arguments:\n    - nosmt\n" if rng.random() < 0.5 else "")
                     + f"  fips: {rng.choice(['true', 'false'])}\n")
    elif rng.random() < 0.2 and version != "1.3.0":  # kernel arguments came in 1.4.0
        parts.append("kernel_arguments:\n  should_exist:\n    - console=ttyS0,115200n8\n"
                     "  should_not_exist:\n    - quiet\n")
    return "".join(parts)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    out, n = argv[1], int(argv[2]) if len(argv) > 2 else 1000
    os.makedirs(out, exist_ok=True)
    rng = random.Random(SEED)
    total = 0
    for i in range(1, n + 1):
        text = config(rng, i)
        with open(os.path.join(out, f"host-{i:04d}.yaml"), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        total += len(text.encode())
    print(f"{n} configs, {total} bytes, in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

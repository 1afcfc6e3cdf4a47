#!/usr/bin/env python3
"""Inputs of the whole-process benchmarks, skua 1.5.0-experimental but one.

    gen.py OUTDIR [N ...]

writes into OUTDIR:
  typical.yaml         a typical config of about 3 KB: users with ssh keys,
                       files with short inline texts and modes, a directory,
                       a link, a unit, a disk with partitions, a filesystem
                       with a generated mount unit, kernel arguments;
  small.yaml           the first whole lines of typical.yaml up to 1 KB, the
                       yardstick's input beside `sorrel --version`;
  files-N.yaml         N files with small inline contents and unique paths,
                       for each N given (default: 10000 20000 100000);
  cluster-10000.yaml   the 10,000 files of files-10000.yaml as an albatross
                       4.10.0-experimental document (metadata and role label
                       added), whose output is the MachineConfig as YAML;
  big/big.log          20 MiB of log-like text lines (compressible, but with
                       varying numbers, not one repeated byte);
  big.yaml             a config whose one file takes big.log from the files
                       directory (run with -d OUTDIR/big).
The numbers come from a fixed-seed generator: every run writes the same bytes.
"""
import os
import random
import sys

HEADER = "variant: skua\nversion: 1.5.0-experimental\n"

TYPICAL = HEADER + """\
passwd:
  users:
    - name: core
      ssh_authorized_keys:
        - ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGm1mQ0aXcWd6vX7b0u6i0y7fBq3mU0n2Qz4o9m0lM3c core@example.net
        - ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIK3v9Zq1rT8yXw2pL0cN4mB7sD6fG5hJ8kQ1wE3rT9uY core@laptop.example.net
      groups:
        - wheel
        - sudo
    - name: deploy
      uid: 1100
      home_dir: /home/deploy
      shell: /bin/bash
      ssh_authorized_keys:
        - ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIF8rY2wQ9nE4tV7bM1xK0cL3pZ6hJ5gD2sA9fR8eW1qU deploy@ci.example.net
storage:
  disks:
    - device: /dev/vdb
      wipe_table: true
      partitions:
        - number: 1
          label: var
          size_mib: 8192
        - number: 2
          label: data
          size_mib: 0
  filesystems:
    - device: /dev/disk/by-partlabel/var
      format: xfs
      path: /var
      with_mount_unit: true
  directories:
    - path: /etc/app
      mode: 0755
  links:
    - path: /etc/app/current
      target: /opt/app/releases/1.4.2
  files:
    - path: /etc/hostname
      mode: 0644
      contents:
        inline: web-01
    - path: /etc/motd
      mode: 0644
      overwrite: true
      contents:
        inline: |
          Welcome to web-01.
          This machine is provisioned by Sorrel; local changes are lost.
    - path: /etc/app/app.conf
      mode: 0640
      user:
        name: deploy
      group:
        name: deploy
      contents:
        inline: |
          listen = "0.0.0.0:8080"
          workers = 4
          log_level = "info"
          data_dir = "/var/lib/app"
    - path: /etc/sysctl.d/90-app.conf
      mode: 0644
      contents:
        inline: |
          net.core.somaxconn = 1024
          vm.swappiness = 10
    - path: /etc/chrony/chrony.conf
      mode: 0644
      overwrite: true
      contents:
        inline: |
          pool 0.pool.ntp.example.net iburst maxsources 4
          pool 1.pool.ntp.example.net iburst maxsources 4
          driftfile /var/lib/chrony/drift
          makestep 1.0 3
          rtcsync
    - path: /etc/app/logging.toml
      mode: 0640
      user:
        name: deploy
      contents:
        inline: |
          [output]
          target = "journald"
          format = "json"

          [levels]
          default = "info"
          http = "warn"
    - path: /usr/local/bin/app-healthcheck
      mode: 0755
      contents:
        inline: |
          #!/bin/sh
          exec curl -fsS --max-time 2 http://127.0.0.1:8080/healthz >/dev/null
systemd:
  units:
    - name: app.service
      enabled: true
      contents: |
        [Unit]
        Description=The application server
        After=network-online.target var.mount
        Wants=network-online.target

        [Service]
        User=deploy
        ExecStart=/opt/app/current/bin/app --config /etc/app/app.conf
        Restart=on-failure

        [Install]
        WantedBy=multi-user.target
kernel_arguments:
  should_exist:
    - console=ttyS0,115200n8
    - mitigations=auto
  should_not_exist:
    - quiet
"""

BIG_BYTES = 20 * 1024 * 1024


CLUSTER_HEADER = """\
variant: albatross
version: 4.10.0-experimental
metadata:
  name: 50-worker-files
  labels:
    machineconfig.sorrel.dev/role: worker
"""


def files_doc(n, header=HEADER):
    width = max(5, len(str(n)))
    parts = [header, "storage:\n  files:\n"]
    for i in range(1, n + 1):
        k = str(i).zfill(width)
        parts.append(
            f"    - path: /opt/f/{k}\n"
            f"      mode: 0644\n"
            f"      contents:\n"
            f"        inline: \"hello {k}\\n\"\n"
        )
    return "".join(parts)


def big_log(rng, size):
    levels = ["INFO", "INFO", "INFO", "DEBUG", "WARN", "ERROR"]
    services = ["api", "worker", "scheduler", "auth", "cache", "gateway"]
    messages = [
        "request served path=/v1/items/{a} status=200 bytes={b} ms={c}",
        "request served path=/v1/users/{a}/profile status=200 bytes={b} ms={c}",
        "job finished id={a} queue=default attempts={c} duration_ms={b}",
        "cache miss key=item:{a} fill_ms={c} size={b}",
        "slow query table=orders rows={b} ms={c} plan=index_scan id={a}",
        "connection closed peer=10.0.{c}.{a} reason=idle after_ms={b}",
        "token refreshed user={a} ttl_s={b} skew_ms={c}",
    ]
    out = []
    total = 0
    t = 1_700_000_000_000
    while total < size:
        t += rng.randint(0, 250)
        line = "{}.{:03d} {} {}[{}]: {}\n".format(
            t // 1000, t % 1000, rng.choice(levels), rng.choice(services), rng.randint(100, 9999),
            rng.choice(messages).format(a=rng.randint(0, 99999), b=rng.randint(0, 65535),
                                        c=rng.randint(0, 255)))
        out.append(line)
        total += len(line)
    data = "".join(out).encode()
    return data[:size]


def first_lines(text, limit):
    """The longest run of whole lines of `text` at most `limit` bytes long."""
    out = []
    size = 0
    for line in text.splitlines(keepends=True):
        if size + len(line) > limit:
            break
        out.append(line)
        size += len(line)
    return "".join(out)


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: gen.py OUTDIR [N ...]\n")
        return 2
    out = argv[1]
    counts = [int(a) for a in argv[2:]] or [10000, 20000, 100000]
    os.makedirs(os.path.join(out, "big"), exist_ok=True)
    write(os.path.join(out, "typical.yaml"), TYPICAL)
    write(os.path.join(out, "small.yaml"), first_lines(TYPICAL, 1024))
    for n in counts:
        write(os.path.join(out, f"files-{n}.yaml"), files_doc(n))
    write(os.path.join(out, "cluster-10000.yaml"), files_doc(10000, CLUSTER_HEADER))
    with open(os.path.join(out, "big", "big.log"), "wb") as f:
        f.write(big_log(random.Random(20240611), BIG_BYTES))
    write(os.path.join(out, "big.yaml"), HEADER + """\
storage:
  files:
    - path: /var/log/archive/big.log
      mode: 0644
      contents:
        local: big.log
""")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

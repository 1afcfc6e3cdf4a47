// The JSON of the 3.4.0-experimental records: one config that uses every
// record, compact and indented, and the omission rules one by one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "encoding/json/json_write.hpp"
#include "plinth/config/v3_4_experimental/types/config.hpp"

namespace sorrel::plinth::v3_4_experimental {
namespace {

// Returns the stored text that the output is compared with. A file that cannot be opened reads as
// an empty string, so a missing golden file shows up as a failed comparison rather than an error
// here.
std::string ReadGolden(const std::string& name, const std::string& got) {
  const std::string path = std::string(SORREL_TESTDATA) + "/" + name;
  // With the variable set to anything, even an empty value, the new output replaces the file and
  // is then read back, so such a run compares the output with itself. The stream is a temporary
  // that closes at the end of this statement; the file is therefore complete before it is opened
  // for reading.
  if (std::getenv("SORREL_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << got;
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A resource with nothing but its source set, so its other fields stay at their defaults.
Resource Source(std::string url) {
  Resource r;
  r.Source = std::move(url);
  return r;
}

// Every record kind and every field kind at least once, present-but-empty
// optionals and zero values among them.
Config EveryRecord() {
  // The result is meant for the writer and is not validated by these tests, so it may hold
  // combinations that the validator rejects. Changing a value here changes the expected text in
  // both golden files.
  Config c;
  c.Plinth.Version = SpecVersion.String();
  c.Plinth.Config.Merge = {Source("https://example.com/base.json")};
  c.Plinth.Config.Replace.Source = "s3://bucket/replace.json";
  c.Plinth.Proxy.HTTPProxy = "http://proxy:3128";
  c.Plinth.Proxy.HTTPSProxy = "";
  c.Plinth.Proxy.NoProxy = {"localhost", ".internal"};
  c.Plinth.Security.TLS.CertificateAuthorities = {Source("data:,ca%20cert")};
  c.Plinth.Timeouts.HTTPResponseHeaders = 0;
  c.Plinth.Timeouts.HTTPTotal = 600;
  c.KernelArguments.ShouldExist = {"quiet"};
  c.KernelArguments.ShouldNotExist = {"splash"};

  PasswdGroup g;
  g.Gid = 1001;
  g.Name = "ops";
  g.PasswordHash = "$6$x";
  g.ShouldExist = true;
  g.System = false;
  c.Passwd.Groups = {g};
  PasswdUser u;
  // Angle brackets, like the ampersand in the header value further down, are characters some JSON
  // writers escape even though the standard does not ask for it. The golden files fix which form
  // is written.
  u.Gecos = "Core <core@example.com>";
  u.Groups = {"wheel", "ops"};
  u.HomeDir = "/home/core";
  u.Name = "core";
  u.NoCreateHome = false;
  u.NoLogInit = true;
  u.NoUserGroup = false;
  u.PasswordHash = "";
  u.PrimaryGroup = "core";
  u.SSHAuthorizedKeys = {"ssh-ed25519 AAAA core@host"};
  u.Shell = "/bin/bash";
  u.ShouldExist = true;
  u.System = false;
  u.UID = 1000;
  c.Passwd.Users = {u};

  Directory d;
  d.Path = "/var/lib/app";
  d.Mode = 0755;
  // The owner is given by name and the group by number here, and the other way round for the file
  // below, so both keys of both records appear without setting ID and Name together.
  d.User.Name = "core";
  d.Group.ID = 0;
  d.Overwrite = false;
  c.Storage.Directories = {d};

  Partition root;
  root.GUID = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";
  root.Label = "root";
  root.Number = 4;
  root.Resize = true;
  root.ShouldExist = true;
  root.SizeMiB = 0;
  root.StartMiB = 2048;
  root.TypeGUID = "4F68BCE3-E8CD-4DB1-96E7-FBCAF984B709";
  root.WipePartitionEntry = false;
  // Number is left untouched here, in contrast to the 4 of the root partition, and the label is
  // present but empty, in contrast to being absent.
  Partition unnumbered;
  unnumbered.Label = "";
  Disk disk;
  disk.Device = "/dev/vda";
  disk.Partitions = {root, unnumbered};
  disk.WipeTable = true;
  c.Storage.Disks = {disk};

  File f;
  f.Path = "/etc/motd";
  // Modes are octal in the source but plain decimal numbers in JSON: 0644 is 6*64 + 4*8 + 4 = 420.
  f.Mode = 0644;
  f.Overwrite = true;
  f.User.ID = 0;
  f.Group.Name = "wheel";
  f.Contents.Compression = "gzip";
  f.Contents.Source = "https://example.com/motd";
  f.Contents.HTTPHeaders = {HTTPHeader{"Authorization", "Bearer <t>&"}, HTTPHeader{"X-Empty", ""}};
  // A SHA-256 digest is 32 bytes, hence 64 hexadecimal digits after the prefix.
  f.Contents.Verification.Hash = "sha256-" + std::string(64, 'a');
  // The repeated entry is deliberate: FileEmbedded1 lists Append among the fields whose duplicates
  // are ignored, since the same contents may be appended twice.
  f.Append = {Source("data:,more"), Source("data:,more")};
  c.Storage.Files = {f};

  Filesystem fs;
  fs.Device = "/dev/mapper/root";
  fs.Format = "xfs";
  fs.Label = "root";
  fs.MountOptions = {"noatime"};
  fs.Options = {"-m", "crc=1"};
  fs.Path = "/var";
  fs.UUID = "";
  fs.WipeFilesystem = true;
  c.Storage.Filesystems = {fs};

  Link l;
  l.Path = "/etc/localtime";
  l.Hard = false;
  l.Target = "../usr/share/zoneinfo/UTC";
  c.Storage.Links = {l};

  Luks luks;
  // The config is itself JSON carried as text, so its quotes have to be escaped inside the written
  // string.
  luks.Clevis.Custom.Config = "{\"t\":1}";
  luks.Clevis.Custom.NeedsNetwork = false;
  luks.Clevis.Custom.Pin = "sss";
  // Together with the custom pin above, a key server, threshold or TPM setting would be reported
  // as a conflict by validateLuks. All are set here so that each key is written once.
  luks.Clevis.Tang = {Tang{"thumb", "https://tang.example.com"}};
  luks.Clevis.Threshold = 1;
  luks.Clevis.Tpm2 = true;
  luks.Device = "/dev/disk/by-partlabel/root";
  luks.KeyFile.Source = "data:,key";
  luks.Label = "luks-root";
  luks.Name = "root";
  luks.Options = {"--cipher", "aes-xts-plain64"};
  luks.UUID = "00000000-0000-4000-8000-000000000000";
  luks.WipeVolume = false;
  c.Storage.Luks = {luks};

  Raid raid;
  raid.Devices = {"/dev/vdb", "/dev/vdc"};
  raid.Level = "raid1";
  raid.Name = "md0";
  raid.Options = {"--metadata=1.2"};
  raid.Spares = 0;
  c.Storage.Raid = {raid};

  Unit unit;
  unit.Contents = "[Unit]\nDescription=App\n\n[Install]\nWantedBy=multi-user.target\n";
  // The contents come first and the name second. The other drop-in has no contents at all, which
  // is different from empty contents.
  unit.Dropins = {Dropin{"[Service]\nEnvironment=A=1\n", "env.conf"},
                  Dropin{std::nullopt, "x.conf"}};
  unit.Enabled = true;
  unit.Mask = false;
  unit.Name = "app.service";
  c.Systemd.Units = {unit};
  return c;
}

// Both forms are written from the same config, so the two golden files differ in layout and not in
// data. The output is also handed to ReadGolden, which needs it only when the files are being
// updated.
TEST(JSONTest, EveryRecordCompactAndIndented) {
  Config c = EveryRecord();
  std::string compact = encoding::WriteJSON(c, false);
  EXPECT_EQ(compact, ReadGolden("every_record.json", compact));
  std::string pretty = encoding::WriteJSON(c, true);
  EXPECT_EQ(pretty, ReadGolden("every_record.pretty.json", pretty));
}

TEST(JSONTest, OmissionRules) {
  struct Case {
    const char* name;
    Config config;
    std::string want;
  };
  // Filled step by step because most configs need several statements to build. Each block has its
  // own `c` and stores a copy, so nothing leaks from one case into the next.
  std::vector<Case> cases;
  // The top section has no omission rule, which is why `"plinth":{}` opens the other expected
  // texts too, unless a version fills it.
  cases.push_back({"an empty config keeps only the top section", Config{}, R"({"plinth":{}})"});
  {
    Config c;
    c.Plinth.Version = SpecVersion.String();
    cases.push_back({"the version alone", c, R"({"plinth":{"version":"3.4.0-experimental"}})"});
  }
  {
    Config c;
    c.Storage.Disks.emplace_back();
    c.Storage.Disks[0].Device = "/dev/sda";
    c.Storage.Disks[0].Partitions.emplace_back();
    // The size is an optional that now holds 0, so it is written. The number was not touched and
    // its 0 means none was given, so its key is missing from the expected text.
    c.Storage.Disks[0].Partitions[0].SizeMiB = 0;
    cases.push_back({"number 0 is left out, a present size 0 is written", c,
                     R"({"plinth":{},"storage":{"disks":[{"device":"/dev/sda",)"
                     R"("partitions":[{"sizeMiB":0}]}]}})"});
  }
  {
    Config c;
    c.Storage.Links.emplace_back();
    c.Storage.Links[0].Path = "/l";
    c.Storage.Links[0].Hard = false;
    c.Storage.Links.emplace_back();
    c.Storage.Links[1].Path = "/m";
    cases.push_back({"a present false is written, an absent one is not", c,
                     R"({"plinth":{},"storage":{"links":[{"path":"/l","hard":false},)"
                     R"({"path":"/m"}]}})"});
  }
  {
    Config c;
    c.Storage.Files.emplace_back();
    c.Storage.Files[0].Path = "/a";
    c.Storage.Files[0].Contents.HTTPHeaders.set_present();  // no entries: still empty
    c.Storage.Files.emplace_back();
    c.Storage.Files[1].Path = "/b";
    // Setting the source, even to "", makes the contents non-empty and keeps the key. The
    // difference matters to File::Validate, which accepts overwriting with an explicit empty
    // source but not with an absent one.
    c.Storage.Files[1].Contents.Source = "";
    cases.push_back({"empty contents are left out, a present empty source is not", c,
                     R"({"plinth":{},"storage":{"files":[{"path":"/a"},)"
                     R"({"path":"/b","contents":{"source":""}}]}})"});
  }
  {
    Config c;
    c.Storage.Directories.emplace_back();
    c.Storage.Directories[0].Path = "/d";
    // 0755 is 7*64 + 5*8 + 5 = 493, the number expected below.
    c.Storage.Directories[0].Mode = 0755;
    cases.push_back({"a directory's mode follows the node keys", c,
                     R"({"plinth":{},"storage":{"directories":[{"path":"/d","mode":493}]}})"});
  }
  {
    Config c;
    c.Storage.Raid.emplace_back();
    // Marking the list present does not save its key: without entries it is left out, while the
    // name, which has no omission rule, is written as "". The user is added after the array but is
    // expected before it, as sections follow the order of the record and not that of assignment.
    c.Storage.Raid[0].Devices.set_present();
    c.Passwd.Users.emplace_back();
    cases.push_back({"keys that are never left out are written empty; empty lists are not", c,
                     R"({"plinth":{},"passwd":{"users":[{"name":""}]},)"
                     R"("storage":{"raid":[{"name":""}]}})"});
  }
  // The compact form is compared, so the expected texts contain no layout and a difference points
  // at a key, a value or their order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encoding::WriteJSON(c.config, false), c.want);
  }
}

}  // namespace
}  // namespace sorrel::plinth::v3_4_experimental

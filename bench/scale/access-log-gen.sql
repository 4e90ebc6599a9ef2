-- Fills the access log of the ten-year hospital database with :rows rows
-- (psql -v rows=20000000), as ten years of its workstations would have left
-- them: times in order over 2016-2025, 300 users, 60,000 patients, the kinds
-- in the mix a day brings (mostly summaries and record lists opened, some
-- prints and exports, logins and logouts without a patient).
-- Run by hospital-db.sh when the log is smaller; never by the tests. The
-- server's stamping trigger is off while it writes, since the times and
-- users are the fixture's, and the indexes are built once after the rows.
\set ON_ERROR_STOP on
SET synchronous_commit = off;
SET maintenance_work_mem = '256MB';
BEGIN;
ALTER TABLE "KORU"."D_ACCESSLOG" DISABLE TRIGGER "D_ACCESSLOG_STAMP";
ALTER TABLE "KORU"."D_ACCESSLOG" DISABLE TRIGGER "D_ACCESSLOG_NOTRUNCATE";
TRUNCATE "KORU"."D_ACCESSLOG";
ALTER TABLE "KORU"."D_ACCESSLOG" ENABLE TRIGGER "D_ACCESSLOG_NOTRUNCATE";
DROP INDEX IF EXISTS "KORU"."D_ACCESSLOG_LOGDTM";
DROP INDEX IF EXISTS "KORU"."D_ACCESSLOG_USERID";
DROP INDEX IF EXISTS "KORU"."D_ACCESSLOG_ID";
ALTER TABLE "KORU"."D_ACCESSLOG" DROP CONSTRAINT "D_ACCESSLOG_pkey";
INSERT INTO "KORU"."D_ACCESSLOG" ("LOGDTM", "DBUSER", "TERMADDR", "USERID", "LOGKBN", "ID", "KNO", "VERNO", "DETAIL")
SELECT TIMESTAMPTZ '2016-01-01 00:00:00+09' + (g::float8 / :rows) * INTERVAL '3652 days',
       'koru_app',
       ('10.1.' || (g % 40) || '.' || (g % 200 + 10))::inet,
       'doc' || (hashint4(g) & 1023) % 300,
       k.kind,
       CASE WHEN k.kind IN (8, 9, 10, 11, 12, 13) THEN NULL ELSE (hashint4(g + 7) & 2147483647) % 60000 + 1 END,
       CASE WHEN k.kind IN (1, 2, 5) THEN (hashint4(g + 11) & 2147483647) % 100000 + 1 END,
       CASE WHEN k.kind IN (1, 2, 5) THEN 1 END,
       CASE k.kind WHEN 3 THEN '患者病名メンテナンス' WHEN 5 THEN '退院サマリ印刷'
                   WHEN 6 THEN '退院サマリCSV 120件 患者ID:全て 診療科:内科' ELSE NULL END
FROM generate_series(1, :rows) AS g,
     LATERAL (SELECT (ARRAY[1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 8, 10, 9, 1, 2])[(hashint4(g + 3) & 15) + 1] AS kind) AS k;
ALTER TABLE "KORU"."D_ACCESSLOG" ENABLE TRIGGER "D_ACCESSLOG_STAMP";
COMMIT;
ALTER TABLE "KORU"."D_ACCESSLOG" ADD CONSTRAINT "D_ACCESSLOG_pkey" PRIMARY KEY ("LOGNO");
CREATE INDEX "D_ACCESSLOG_LOGDTM" ON "KORU"."D_ACCESSLOG" ("LOGDTM", "LOGNO");
CREATE INDEX "D_ACCESSLOG_USERID" ON "KORU"."D_ACCESSLOG" ("USERID", "LOGDTM", "LOGNO");
CREATE INDEX "D_ACCESSLOG_ID" ON "KORU"."D_ACCESSLOG" ("ID", "LOGDTM", "LOGNO");
VACUUM ANALYZE "KORU"."D_ACCESSLOG";

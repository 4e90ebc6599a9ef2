CREATE TABLE "KORU"."D_TAIYOU" (
  "KNO" integer NOT NULL,
  "VERNO" integer NOT NULL,
  "ACTKBN" integer,
  "DELKBN" integer,
  "KACD" integer,
  "ID" bigint,
  "NDTE" timestamp with time zone,
  "TDTE" timestamp with time zone,
  "NSYU" integer,
  "NYUCNT" integer,
  "NYURIYU" character varying(128),
  "NYUBEFKEIKA" character varying(2000),
  "NYUKEIKA" character varying(2000),
  "TAIJOUHO" character varying(2000),
  "TAIYAKU" character varying(2000),
  "TAIHOU" character varying(2000),
  "SYUDR" character varying(24),
  "TANDR1" character varying(24),
  "TANDR2" character varying(24),
  "TANDR3" character varying(24),
  "WDR" character varying(24),
  "WFLG" integer,
  "WUSERID" character varying(24),
  "WDTM" timestamp with time zone,
  "WCOMM" character varying(100),
  "SFLG" integer,
  "SUSERID" character varying(24),
  "SDTM" timestamp with time zone,
  "SCOMM" character varying(100),
  "KFLG" integer,
  "KUSERID" character varying(24),
  "KDTM" timestamp with time zone,
  "KCOMM" character varying(100),
  "VERDTE" timestamp with time zone,
  "INSDTM" timestamp with time zone,
  "INSUSERID" character varying(24),
  "UPDDTM" timestamp with time zone,
  "UPDUSERID" character varying(24),
  CONSTRAINT "D_TAIYOU_pkey" PRIMARY KEY ("KNO", "VERNO")
);
ALTER TABLE "KORU"."D_TAIYOU" OWNER TO postgres;
COMMENT ON TABLE "KORU"."D_TAIYOU" IS '退院サマリデータ';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."KNO" IS '管理番号';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."VERNO" IS 'バージョン番号';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."ACTKBN" IS '有効区分';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."DELKBN" IS '削除区分';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."KACD" IS '診療科';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."ID" IS '患者ID';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."NDTE" IS '入院日';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."TDTE" IS '退院日';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."NSYU" IS '入院種別';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."NYUCNT" IS '入院回数';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."NYURIYU" IS '主訴・入院理由';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."NYUBEFKEIKA" IS '入院までの経過';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."NYUKEIKA" IS '入院経過';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."TAIJOUHO" IS '退院時状況';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."TAIYAKU" IS '退院時使用薬剤';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."TAIHOU" IS '退院時方針';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."SYUDR" IS '主治医';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."TANDR1" IS '担当医1';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."TANDR2" IS '担当医2';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."TANDR3" IS '担当医3';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."WDR" IS '記載者';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."WFLG" IS '記載完了フラグ';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."WUSERID" IS '記載ユーザー';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."WDTM" IS '記載完了日時';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."WCOMM" IS '記載コメント';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."SFLG" IS '承認フラグ';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."SUSERID" IS '承認ユーザー';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."SDTM" IS '承認日時';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."SCOMM" IS '承認コメント';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."KFLG" IS '完了フラグ';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."KUSERID" IS '完了ユーザー';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."KDTM" IS '完了日時';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."KCOMM" IS '完了コメント';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."VERDTE" IS 'バージョン日付';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."INSDTM" IS '登録日時';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."INSUSERID" IS '登録ユーザID';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."UPDDTM" IS '更新日時';
COMMENT ON COLUMN "KORU"."D_TAIYOU"."UPDUSERID" IS '更新ユーザID';
CREATE UNIQUE INDEX IF NOT EXISTS "D_TAIYOU_LIVE_ADMISSION" ON "KORU"."D_TAIYOU" ("ID", "KACD", "NDTE") WHERE "ACTKBN" = 1 AND "DELKBN" = 0;
CREATE INDEX IF NOT EXISTS "D_TAIYOU_ID" ON "KORU"."D_TAIYOU" ("ID");
CREATE INDEX IF NOT EXISTS "D_TAIYOU_NDTE" ON "KORU"."D_TAIYOU" ("NDTE");
CREATE INDEX IF NOT EXISTS "D_TAIYOU_TDTE" ON "KORU"."D_TAIYOU" ("TDTE");
CREATE INDEX IF NOT EXISTS "D_TAIYOU_SYUDR_TDTE" ON "KORU"."D_TAIYOU" ("SYUDR", "TDTE") WHERE "ACTKBN" = 1 AND "DELKBN" = 0;

CREATE TABLE "KORU"."M_USER" (
  "USERID" character varying(24) NOT NULL,
  "PASSW" character varying(128),
  "PASSCDTE" timestamp with time zone,
  "USERKANA" character varying(64),
  "USERNM" character varying(64),
  "JTYP" integer,
  "WOK" integer,
  "SOK" integer,
  "KOK" integer,
  "MNTFLG" integer,
  "COMM" character varying(100),
  "YSTRDTE" timestamp with time zone,
  "YENDDTE" timestamp with time zone,
  "INSDTM" timestamp with time zone,
  "INSUSERID" character varying(24),
  "UPDDTM" timestamp with time zone,
  "UPDUSERID" character varying(24),
  CONSTRAINT "M_USER_pkey" PRIMARY KEY ("USERID")
);
ALTER TABLE "KORU"."M_USER" OWNER TO postgres;
COMMENT ON TABLE "KORU"."M_USER" IS 'ユーザーマスタ';
COMMENT ON COLUMN "KORU"."M_USER"."USERID" IS 'ユーザーID';
COMMENT ON COLUMN "KORU"."M_USER"."PASSW" IS 'パスワード';
COMMENT ON COLUMN "KORU"."M_USER"."PASSCDTE" IS 'パスワード変更日';
COMMENT ON COLUMN "KORU"."M_USER"."USERKANA" IS 'カナ';
COMMENT ON COLUMN "KORU"."M_USER"."USERNM" IS '氏名';
COMMENT ON COLUMN "KORU"."M_USER"."JTYP" IS '職種';
COMMENT ON COLUMN "KORU"."M_USER"."WOK" IS '記載完了権限';
COMMENT ON COLUMN "KORU"."M_USER"."SOK" IS '承認権限';
COMMENT ON COLUMN "KORU"."M_USER"."KOK" IS '完成確認権限';
COMMENT ON COLUMN "KORU"."M_USER"."MNTFLG" IS 'メンテ可能ユーザー';
COMMENT ON COLUMN "KORU"."M_USER"."COMM" IS 'コメント２';
COMMENT ON COLUMN "KORU"."M_USER"."YSTRDTE" IS '有効開始日';
COMMENT ON COLUMN "KORU"."M_USER"."YENDDTE" IS '有効終了日';
COMMENT ON COLUMN "KORU"."M_USER"."INSDTM" IS '登録日時';
COMMENT ON COLUMN "KORU"."M_USER"."INSUSERID" IS '登録ユーザID';
COMMENT ON COLUMN "KORU"."M_USER"."UPDDTM" IS '更新日時';
COMMENT ON COLUMN "KORU"."M_USER"."UPDUSERID" IS '更新ユーザID';

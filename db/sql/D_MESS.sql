CREATE TABLE "KORU"."D_MESS" (
  "MESSNO" integer NOT NULL,
  "RUSERID" character varying(24),
  "SUSERID" character varying(24),
  "SDTM" timestamp with time zone,
  "KENMEI" character varying(64),
  "NAIYO" character varying(600),
  "LBLKBN" integer,
  "KFLG" integer,
  "KDTM" timestamp with time zone,
  "RDELFLG" integer,
  "RDELDTM" timestamp with time zone,
  "SDELFLG" integer,
  "SDELDTM" timestamp with time zone,
  CONSTRAINT "D_MESS_pkey" PRIMARY KEY ("MESSNO", "RUSERID")
);
ALTER TABLE "KORU"."D_MESS" OWNER TO postgres;
COMMENT ON TABLE "KORU"."D_MESS" IS 'メッセージ';
COMMENT ON COLUMN "KORU"."D_MESS"."MESSNO" IS 'メッセージ番号';
COMMENT ON COLUMN "KORU"."D_MESS"."RUSERID" IS '受信ユーザーID';
COMMENT ON COLUMN "KORU"."D_MESS"."SUSERID" IS '送信ユーザーID';
COMMENT ON COLUMN "KORU"."D_MESS"."SDTM" IS '送信日時';
COMMENT ON COLUMN "KORU"."D_MESS"."KENMEI" IS '件名';
COMMENT ON COLUMN "KORU"."D_MESS"."NAIYO" IS '内容';
COMMENT ON COLUMN "KORU"."D_MESS"."LBLKBN" IS 'レベル区分';
COMMENT ON COLUMN "KORU"."D_MESS"."KFLG" IS '既読フラグ';
COMMENT ON COLUMN "KORU"."D_MESS"."KDTM" IS '既読日時';
COMMENT ON COLUMN "KORU"."D_MESS"."RDELFLG" IS '受信削除フラグ';
COMMENT ON COLUMN "KORU"."D_MESS"."RDELDTM" IS '受信削除日時';
COMMENT ON COLUMN "KORU"."D_MESS"."SDELFLG" IS '送信削除フラグ';
COMMENT ON COLUMN "KORU"."D_MESS"."SDELDTM" IS '送信削除日時';

CREATE TABLE "KORU"."M_KANJA" (
  "ID" bigint DEFAULT 0 NOT NULL,
  "RNO" integer DEFAULT 0 NOT NULL,
  "ACTKBN" integer,
  "KNJKANA" character varying(50),
  "KNJNAME" character varying(50),
  "SEX" integer,
  "BIRTH" timestamp with time zone,
  "POSTCD" character varying(10),
  "ADR1" character varying(60),
  "ADR2" character varying(60),
  "TEL" character varying(20),
  "KEITAI" character varying(20),
  "FAX" character varying(20),
  "MAIL" character varying(50),
  "BIKO" character varying(128),
  "DELKBN" integer DEFAULT 0,
  "INSDTM" timestamp with time zone,
  "INSUSERID" character varying(24),
  "UPDDTM" timestamp with time zone,
  "UPDUSERID" character varying(24),
  CONSTRAINT "M_KANJA_pkey" PRIMARY KEY ("ID", "RNO")
);
ALTER TABLE "KORU"."M_KANJA" OWNER TO postgres;
COMMENT ON TABLE "KORU"."M_KANJA" IS '患者マスタ';
COMMENT ON COLUMN "KORU"."M_KANJA"."ID" IS '患者ID';
COMMENT ON COLUMN "KORU"."M_KANJA"."RNO" IS '連番';
COMMENT ON COLUMN "KORU"."M_KANJA"."ACTKBN" IS '最新区分　最新：１';
COMMENT ON COLUMN "KORU"."M_KANJA"."KNJKANA" IS 'カナ';
COMMENT ON COLUMN "KORU"."M_KANJA"."KNJNAME" IS '氏名';
COMMENT ON COLUMN "KORU"."M_KANJA"."SEX" IS '性別　男：０,女：１';
COMMENT ON COLUMN "KORU"."M_KANJA"."BIRTH" IS '生年月日';
COMMENT ON COLUMN "KORU"."M_KANJA"."POSTCD" IS '郵便番号';
COMMENT ON COLUMN "KORU"."M_KANJA"."ADR1" IS '住所１';
COMMENT ON COLUMN "KORU"."M_KANJA"."ADR2" IS '住所２';
COMMENT ON COLUMN "KORU"."M_KANJA"."TEL" IS '電話番号';
COMMENT ON COLUMN "KORU"."M_KANJA"."KEITAI" IS '携帯番号';
COMMENT ON COLUMN "KORU"."M_KANJA"."FAX" IS 'FAX番号';
COMMENT ON COLUMN "KORU"."M_KANJA"."MAIL" IS 'メールアドレス';
COMMENT ON COLUMN "KORU"."M_KANJA"."BIKO" IS '備考';
COMMENT ON COLUMN "KORU"."M_KANJA"."DELKBN" IS '削除区分　削除：１';
COMMENT ON COLUMN "KORU"."M_KANJA"."INSDTM" IS '登録日時';
COMMENT ON COLUMN "KORU"."M_KANJA"."INSUSERID" IS '登録ユーザID';
COMMENT ON COLUMN "KORU"."M_KANJA"."UPDDTM" IS '更新日時';
COMMENT ON COLUMN "KORU"."M_KANJA"."UPDUSERID" IS '更新ユーザID';
